// The cached world values must be the very bits of the plain composition (what physics,
// navigation and the replayed runs are built on): the matrix as parent * local for matrices
// whose last rows are (0, 0, 0, 1), the rotation as glm's normalize(parent * local), the scale
// as the product. Random hierarchies, poses with exact zeros and negative zeros, chains
// deeper than any cache of parents, reads in random orders between changes, leaves that get
// children after they were read.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zz {
namespace {

struct Plain {
    Matrix4 matrix{1.0f};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1.0f};
};

Plain plainCompose(const Transform& t) {
    const glm::mat3 r = glm::mat3_cast(t.localRotation());
    const Vector3 s = t.localScale();
    const Matrix4 local(Vector4(r[0] * s.x, 0.0f), Vector4(r[1] * s.y, 0.0f), Vector4(r[2] * s.z, 0.0f),
                        Vector4(t.localPosition(), 1.0f));
    const Transform* parent = t.parent();
    if (!parent) return {local, t.localRotation(), s};
    const Plain up = plainCompose(*parent);
    Plain out;
    for (int c = 0; c < 3; ++c)
        out.matrix[c] = up.matrix[0] * local[c][0] + up.matrix[1] * local[c][1] + up.matrix[2] * local[c][2];
    out.matrix[3] = up.matrix[0] * local[3][0] + up.matrix[1] * local[3][1] + up.matrix[2] * local[3][2] + up.matrix[3];
    out.rotation = glm::normalize(up.rotation * t.localRotation());
    out.scale = s * up.scale;
    return out;
}

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Values with exact zeros, negative zeros and awkward magnitudes mixed into random ones.
class Poses {
public:
    explicit Poses(uint32_t seed) : _rng(seed) {}
    float number() {
        switch (pick(8)) {
        case 0: return 0.0f;
        case 1: return -0.0f;
        case 2: return 1.0f;
        case 3: return -1.0f;
        case 4: return uniform(-1e4f, 1e4f);
        default: return uniform(-3.0f, 3.0f);
        }
    }
    Vector3 position() { return {number(), number(), number()}; }
    Quaternion rotation() {
        switch (pick(5)) {
        case 0: return {1, 0, 0, 0};
        case 1: return glm::angleAxis(glm::radians(90.0f * float(pick(4))), axis());
        case 2: return glm::angleAxis(glm::radians(180.0f), axis());
        default: return {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        }
    }
    Vector3 scale() {
        switch (pick(4)) {
        case 0: return Vector3(1.0f);
        case 1: return Vector3(uniform(0.1f, 3.0f));
        case 2: return {uniform(-2, 2), uniform(-2, 2), 0.0f};
        default: return {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)};
        }
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }

private:
    Vector3 axis() {
        const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}};
        return axes[pick(4)];
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(_rng); }
    std::mt19937 _rng;
};

struct Forest {
    World world;
    std::vector<Transform*> nodes;

    // Each node under a random earlier one (or a new root); one long chain besides.
    Forest(Poses& poses, int count, int chain) {
        for (int i = 0; i < count; ++i) {
            Transform* parent = i == 0 || poses.pick(10) == 0 ? nullptr : nodes[size_t(poses.pick(i))];
            add(poses, parent, "n" + std::to_string(i));
        }
        Transform* parent = nodes.front();
        for (int i = 0; i < chain; ++i) parent = add(poses, parent, "c" + std::to_string(i));
    }
    Transform* add(Poses& poses, Transform* parent, const std::string& name) {
        Transform& t = world.createGameObject(name, parent)->transform();
        pose(poses, t);
        nodes.push_back(&t);
        return &t;
    }
    static void pose(Poses& poses, Transform& t) {
        t.setLocalScale(poses.scale());
        t.setLocalPositionAndRotation(poses.position(), poses.rotation());
    }
};

// What a read touches first decides what is composed and from where.
void readOne(Poses& poses, const Transform& t) {
    switch (poses.pick(4)) {
    case 0: (void)t.position(); break;
    case 1: (void)t.rotation(); break;
    case 2: (void)t.lossyScale(); break;
    default: (void)t.localToWorldMatrix(); break;
    }
}

void expectPlainBits(const Forest& f, const std::string& when) {
    for (const Transform* t : f.nodes) {
        const Plain p = plainCompose(*t);
        const std::string what = t->gameObject().name() + " " + when;
        EXPECT_TRUE(sameBits(t->localToWorldMatrix(), p.matrix)) << what << " (matrix)";
        EXPECT_TRUE(sameBits(t->rotation(), p.rotation)) << what << " (rotation)";
        EXPECT_TRUE(sameBits(t->lossyScale(), p.scale)) << what << " (scale)";
        EXPECT_TRUE(sameBits(t->position(), Vector3(p.matrix[3]))) << what << " (position)";
    }
}

TEST(TransformCompose, CachedWorldValuesAreThePlainCompositionBitForBit) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Poses poses(seed);
        Forest f(poses, 150, 70);
        const std::string run = "seed " + std::to_string(seed);
        for (int round = 0; round < 8; ++round) {
            for (int i = 0; i < 60; ++i) readOne(poses, *f.nodes[size_t(poses.pick(int(f.nodes.size())))]);
            expectPlainBits(f, run + " round " + std::to_string(round));
            for (int i = 0; i < 25; ++i) Forest::pose(poses, *f.nodes[size_t(poses.pick(int(f.nodes.size())))]);
        }
    }
}

TEST(TransformCompose, AChainDeeperThanTheParentListReadFromTheBottom) {
    Poses poses(42);
    Forest f(poses, 1, 200);
    for (int round = 0; round < 3; ++round) {
        (void)f.nodes.back()->rotation();
        expectPlainBits(f, "round " + std::to_string(round));
        Forest::pose(poses, *f.nodes[size_t(poses.pick(3))]);
    }
}

// A transform composed while it had no children (whose matrix may be finished later) that then
// gets children, read in every order.
TEST(TransformCompose, ALeafThatGetsChildrenAfterItsPoseWasRead) {
    for (int order = 0; order < 4; ++order) {
        Poses poses(100 + uint32_t(order));
        Forest f(poses, 1, 3);
        Transform& leaf = *f.nodes.back();
        (void)leaf.position();
        (void)leaf.rotation();
        Transform* child = f.add(poses, &leaf, "child");
        Transform* grandchild = f.add(poses, child, "grandchild");
        readOne(poses, order % 2 ? *grandchild : *child);
        if (order >= 2) (void)leaf.localToWorldMatrix();
        expectPlainBits(f, "order " + std::to_string(order));
        Forest::pose(poses, *f.nodes.front());
        (void)grandchild->position();
        expectPlainBits(f, "order " + std::to_string(order) + " after the root moved");
    }
}

}  // namespace
}  // namespace zz
