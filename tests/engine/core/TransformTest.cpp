// World values of transforms are cached and marked dirty from above; these tests compare
// every cached read with the pose composed afresh from the local values up the chain, after
// each kind of change, in every order of reads and writes.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace zz {
namespace {

// The pose of a transform, composed from the local values of it and its ancestors.
struct Reference {
    Matrix4 matrix{1.0f};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1.0f};
};

Reference compose(const Transform& t) {
    Reference r;
    if (const Transform* p = t.parent()) r = compose(*p);
    const Matrix4 local = glm::translate(Matrix4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                          glm::scale(Matrix4(1.0f), t.localScale());
    r.matrix = r.matrix * local;
    r.rotation = glm::normalize(r.rotation * t.localRotation());
    r.scale = r.scale * t.localScale();
    return r;
}

void expectNear(const Vector3& a, const Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

void expectMatches(const Transform& t, const std::string& when) {
    const Reference r = compose(t);
    const std::string what = t.gameObject().name() + " after " + when;
    expectNear(t.position(), Vector3(r.matrix[3]), what + " (position)");
    expectNear(t.lossyScale(), r.scale, what + " (scale)");
    const Quaternion q = t.rotation();
    EXPECT_NEAR(std::abs(glm::dot(q, r.rotation)), 1.0f, 1e-4f) << what << " (rotation)";
    expectNear(t.forward(), r.rotation * math::kForward, what + " (forward)");
    const Vector3 probe(0.3f, -1.2f, 2.5f);
    expectNear(t.transformPoint(probe), Vector3(r.matrix * Vector4(probe, 1.0f)), what + " (transformPoint)");
    expectNear(t.inverseTransformPoint(t.transformPoint(probe)), probe, what + " (inverseTransformPoint)");
    expectNear(Vector3(t.worldToLocalMatrix() * r.matrix * Vector4(probe, 1.0f)), probe, what + " (worldToLocal)");
}

// A chain root > a > b > c, plus a sibling branch root > s, each with its own local pose.
struct Chain {
    World world;
    GameObject* root = world.createGameObject("root");
    GameObject* a = world.createGameObject("a", &root->transform());
    GameObject* b = world.createGameObject("b", &a->transform());
    GameObject* c = world.createGameObject("c", &b->transform());
    GameObject* s = world.createGameObject("s", &root->transform());
    Chain() {
        root->transform().setLocalPosition({1, 2, 3});
        root->transform().setLocalEulerAngles({0, 30, 0});
        a->transform().setLocalPosition({0, 1, 0});
        a->transform().setLocalEulerAngles({10, 0, 5});
        a->transform().setLocalScale({2, 2, 2});
        b->transform().setLocalPosition({0.5f, 0, 1});
        b->transform().setLocalEulerAngles({0, -45, 20});
        b->transform().setLocalScale({1, 0.5f, 1});
        c->transform().setLocalPosition({0, 0, 2});
        s->transform().setLocalPosition({-3, 0, 0});
    }
    std::vector<Transform*> all() {
        return {&root->transform(), &a->transform(), &b->transform(), &c->transform(), &s->transform()};
    }
    void expectAll(const std::string& when) {
        for (Transform* t : all()) expectMatches(*t, when);
    }
};

struct Change {
    const char* name;
    std::function<void(Chain&)> apply;
};

const Change kChanges[] = {
    {"root local position", [](Chain& k) { k.root->transform().setLocalPosition({4, -1, 2}); }},
    {"root local rotation", [](Chain& k) { k.root->transform().setLocalEulerAngles({0, 90, 15}); }},
    {"root local scale", [](Chain& k) { k.root->transform().setLocalScale({3, 1, 2}); }},
    {"middle local rotation", [](Chain& k) { k.a->transform().setLocalEulerAngles({-30, 60, 0}); }},
    {"middle world position", [](Chain& k) { k.b->transform().setPosition({7, 7, 7}); }},
    {"middle world rotation", [](Chain& k) { k.b->transform().setRotation(math::euler({0, 180, 0})); }},
    {"leaf world position and rotation",
     [](Chain& k) { k.c->transform().setPositionAndRotation({-2, 5, 1}, math::euler({45, 0, 0})); }},
    {"translate and rotate in place",
     [](Chain& k) {
         k.a->transform().translate({1, 0, 0});
         k.a->transform().rotate(Vector3(0, 1, 0), 25.0f, Space::World);
     }},
    {"look at", [](Chain& k) { k.b->transform().lookAt(Vector3(10, 0, -4)); }},
    {"reparent keeping the world pose", [](Chain& k) { k.b->transform().setParent(&k.s->transform()); }},
    {"reparent keeping the local pose", [](Chain& k) { k.b->transform().setParent(&k.s->transform(), false); }},
    {"detach to the top", [](Chain& k) { k.b->transform().setParent(nullptr); }},
    {"reparent under the old leaf's sibling, then back",
     [](Chain& k) {
         k.c->transform().setParent(&k.s->transform());
         k.c->transform().setParent(&k.b->transform());
     }},
    {"deactivate and move the root",
     [](Chain& k) {
         k.root->setActive(false);
         k.root->transform().setLocalPosition({-5, 0, 9});
     }},
    {"move while inactive, then activate",
     [](Chain& k) {
         k.a->setActive(false);
         k.a->transform().setLocalEulerAngles({0, 0, 70});
         k.a->setActive(true);
     }},
};

class TransformCache : public ::testing::TestWithParam<int> {};

// Each change once with every world value read before it (all caches clean), and once with
// only the leaf read before it (ancestors clean, siblings dirty).
TEST_P(TransformCache, ReadsMatchTheComposedPoseAfterTheChange) {
    const Change& change = kChanges[GetParam()];
    for (bool readAllFirst : {true, false}) {
        Chain k;
        if (readAllFirst) k.expectAll("set-up");
        else (void)k.c->transform().position();
        change.apply(k);
        k.expectAll(change.name);
        // A second change after the reads of the first.
        k.root->transform().setLocalPosition(k.root->transform().localPosition() + Vector3(0.5f, 0, 0));
        k.expectAll(std::string(change.name) + " and a later root move");
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TransformCache, ::testing::Range(0, static_cast<int>(std::size(kChanges))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name;
                             for (const char* p = kChanges[info.param].name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(TransformCache, AChangeAboveBumpsTheVersionOfEveryTransformBelow) {
    Chain k;
    for (Transform* t : k.all()) (void)t->position();
    std::vector<uint32_t> before;
    for (Transform* t : k.all()) before.push_back(t->version());
    k.a->transform().setLocalPosition({0, 2, 0});
    const auto all = k.all();
    EXPECT_EQ(all[0]->version(), before[0]) << "root is above the change";
    EXPECT_NE(all[1]->version(), before[1]) << "a itself";
    EXPECT_NE(all[2]->version(), before[2]) << "b below it";
    EXPECT_NE(all[3]->version(), before[3]) << "c below it";
    EXPECT_EQ(all[4]->version(), before[4]) << "s on another branch";
}

TEST(TransformCache, ChangesAboveADirtyChildStillReachItsChildren) {
    Chain k;
    (void)k.c->transform().position();
    // What a system remembers of c: the version of its last clean read.
    const uint32_t cVersion = k.c->transform().version();
    // b is dirty (never read since), then a changes: c, below the dirty b, must follow too.
    k.b->transform().setLocalPosition({0.5f, 0.2f, 1});
    k.a->transform().setLocalEulerAngles({0, 45, 0});
    EXPECT_NE(k.c->transform().version(), cVersion);
    k.expectAll("two changes without a read between");
    // Read clean again: a later change above is seen once more.
    const uint32_t again = k.c->transform().version();
    k.root->transform().setLocalScale({1, 2, 1});
    EXPECT_NE(k.c->transform().version(), again);
    k.expectAll("a change after the reads");
}

TEST(TransformCache, ObjectsMadeUnderAMovedParentStartWhereTheParentIs) {
    World world;
    GameObject* parent = world.createGameObject("parent");
    parent->transform().setPosition({3, 0, 0});
    (void)parent->transform().position();
    GameObject* child = world.createGameObject("child", &parent->transform());
    expectNear(child->transform().position(), {3, 0, 0}, "a new child");
    parent->transform().setPosition({0, 0, 5});
    expectNear(child->transform().position(), {0, 0, 5}, "a new child after its parent moved");
}


// Writing a rig's local poses in one call leaves everything as one call per transform would:
// the local values, every version, the change list's entries in their order and the world
// values read afterwards, whichever transforms were read (made clean) in between, with some
// poses equal to the present ones, a target missing and a transform below that is no target.
TEST(TransformBatch, WritingPosesAtOnceMatchesWritingThemOneByOne) {
    struct Rig {
        std::vector<Transform*> changed;  // outlives the world, whose transforms leave it as they go
        World world;
        std::vector<Transform*> nodes;  // hips, spine, head, left leg, right leg, a prop in the hand
        Rig() {
            auto add = [&](const char* name, Transform* parent) {
                GameObject* o = world.createGameObject(name);
                if (parent) o->transform().setParent(parent, false);
                nodes.push_back(&o->transform());
                return &o->transform();
            };
            Transform* hips = add("Hips", nullptr);
            Transform* spine = add("Spine", hips);
            Transform* head = add("Head", spine);
            add("LeftLeg", hips);
            add("RightLeg", hips);
            add("Prop", head);
            for (Transform* t : nodes) t->setChangeList(&changed, t);
        }
    };
    Rig one, batch;
    auto indices = [](const Rig& r) {
        std::vector<int> out;
        for (Transform* t : r.changed)
            out.push_back(static_cast<int>(std::find(r.nodes.begin(), r.nodes.end(), t) - r.nodes.begin()));
        return out;
    };
    struct Pose {
        Vector3 position;
        Quaternion rotation;
        float padding = 0.0f;  // another stride than the two values alone
    };
    for (int frame = 0; frame < 12; ++frame) {
        std::vector<Pose> poses;
        for (int b = 0; b < 5; ++b) {
            const float f = static_cast<float>(frame * 5 + b);
            // Every third frame the spine and the head keep their pose.
            const bool same = frame % 3 == 2 && (b == 1 || b == 2);
            const Transform& now = *one.nodes[static_cast<size_t>(b)];
            poses.push_back(same ? Pose{now.localPosition(), now.localRotation()}
                                 : Pose{Vector3(0.1f * f, 1.0f - 0.05f * f, 0.3f),
                                        glm::angleAxis(0.2f * f, glm::normalize(Vector3(1.0f, f, 0.5f))) * 1.5f});
        }
        // Reads in between make some transforms clean again, as the physics and the camera do.
        if (frame % 2 == 1)
            for (Rig* r : {&one, &batch}) (void)r->nodes[2]->position();
        if (frame % 4 == 3)
            for (Rig* r : {&one, &batch}) (void)r->nodes[5]->position();
        if (frame % 5 == 4)
            for (Rig* r : {&one, &batch}) {
                r->changed.clear();
                for (Transform* t : r->nodes) t->clearListed();
            }
        std::vector<Transform*> targets(batch.nodes.begin(), batch.nodes.begin() + 5);
        if (frame == 7) targets[3] = nullptr;  // a bone that is gone
        for (int b = 0; b < 5; ++b)
            if (frame != 7 || b != 3)
                one.nodes[static_cast<size_t>(b)]->setLocalPositionAndRotation(poses[static_cast<size_t>(b)].position,
                                                                               poses[static_cast<size_t>(b)].rotation);
        Transform::setLocalPositionsAndRotations(targets, &poses[0].position, &poses[0].rotation, sizeof(Pose));
        const std::string when = "frame " + std::to_string(frame);
        EXPECT_EQ(indices(batch), indices(one)) << when;
        for (size_t n = 0; n < one.nodes.size(); ++n) {
            const Transform& a = *one.nodes[n];
            const Transform& b = *batch.nodes[n];
            EXPECT_EQ(b.version(), a.version()) << when << ", node " << n;
            const Vector3 pa = a.localPosition(), pb = b.localPosition();
            EXPECT_EQ(std::memcmp(&pa, &pb, sizeof(Vector3)), 0) << when << ", node " << n;
            const Quaternion qa = a.localRotation(), qb = b.localRotation();
            EXPECT_EQ(std::memcmp(&qa, &qb, sizeof(Quaternion)), 0) << when << ", node " << n;
        }
    }
    for (size_t n = 0; n < one.nodes.size(); ++n) {
        const Matrix4& a = one.nodes[n]->localToWorldMatrix();
        const Matrix4& b = batch.nodes[n]->localToWorldMatrix();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(Matrix4)), 0) << "world matrix of node " << n;
    }
}

}  // namespace
}  // namespace zz
