/*
 * Checks raycastSkipping, which asks a callback which colliders to pass over, against a plain
 * reference that walks the full raycastAll list and takes the first hit the callback keeps. A
 * fixture fills a room from a fixed seed, and the main test sends the same random rays through
 * both ways and demands identical hits. Three smaller tests pin down single rules: who wins at
 * equal distance, that a miss leaves the caller's record untouched, and which body the callback is
 * handed.
 */
#include "PhysicsTestScene.h"
#include <cstring>
#include <functional>
#include <random>

using namespace zz;
using namespace zz::phystest;

namespace {

// The answer raycastSkipping stands in for: the first hit of the whole list that is kept.
template <class Skip>
bool firstKept(PhysicsWorld& physics, const Vector3& origin, const Vector3& direction, float maxDistance,
               LayerMask mask, QueryTriggerInteraction triggers, const Skip& skip, RaycastHit& out) {
    // The answer depends on the order of this list, nearest first, with ties in the order
    // raycastAll gives them.
    for (const RaycastHit& h : physics.raycastAll(origin, direction, maxDistance, mask, triggers)) {
        // The null test comes first because the callback takes the collider by reference.
        if (!h.collider || skip(*h.collider, h.rigidbody)) continue;
        out = h;
        return true;
    }
    // The caller's record is written just before a true return, so after a false one it still
    // holds its old contents.
    return false;
}

// Floats are compared by their bits, so even a difference in the last digit or between 0 and -0
// counts. The fields are compared one by one because padding inside the record could differ
// between equal hits.
bool sameBits(const RaycastHit& a, const RaycastHit& b) {
    auto bits = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    return a.collider == b.collider && a.rigidbody == b.rigidbody && a.triangleIndex == b.triangleIndex &&
           bits(a.point, b.point) && bits(a.normal, b.normal) && bits(a.distance, b.distance) &&
           bits(a.textureCoord, b.textureCoord);
}

// Its mask bit is 1 << 8; the other shapes lie on layer 0.
constexpr int kOtherLayer = 8;

// A cluttered room: shapes of every kind on two layers, triggers, a mesh, bodies made of
// several colliders, and twins lying exactly on top of each other (hits at equal distances).
class SkippingScene : public PhysicsScene {
protected:
    void SetUp() override {
        floor();
        // The fixed seed gives the same room each time the same build runs, so a failing ray
        // number can be reproduced.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> at(-6.0f, 6.0f), size(0.2f, 1.2f), angle(0.0f, 180.0f);
        for (int i = 0; i < 60; ++i) {
            // Heights run from 0.5 to 4.1, as the random part adds 0.3 times a value from 0 to 12.
            const Vector3 p(at(rng), 0.5f + 0.3f * (at(rng) + 6.0f), at(rng));
            // Every third shape goes to the other layer: 20 of the 60.
            const int layer = i % 3 == 0 ? kOtherLayer : 0;
            const std::string name = "shape " + std::to_string(i);
            Collider* c = nullptr;
            switch (i % 4) {
                case 0: c = sphere(name, p, size(rng), layer); break;
                case 1: c = box(name, p, {size(rng), size(rng), size(rng)}, layer); break;
                case 2: {
                    auto* capsule = object(name, p, layer)->addComponent<CapsuleCollider>();
                    capsule->setDirection(i % 3);
                    capsule->setRadius(size(rng) * 0.5f);
                    capsule->setHeight(size(rng) * 3.0f);
                    c = capsule;
                    break;
                }
                default: {
                    // A kinematic body of two child colliders, as a zombie's bones are.
                    GameObject* carrier = object(name, p, layer);
                    // The carrier gets the body while the colliders sit on its children, so hits
                    // have to name a body found on another object.
                    carrier->addComponent<Rigidbody>()->setIsKinematic(true);
                    for (int k = 0; k < 2; ++k) {
                        GameObject* part = world.createGameObject(name + " part " + std::to_string(k), &carrier->transform());
                        // The layer is set on each part as well, since the parts hold the
                        // colliders.
                        part->setLayer(layer);
                        // Each box is 0.6 wide and centred 0.5 from the middle, which leaves a gap
                        // of 0.4 between the two.
                        part->transform().setLocalPosition({k == 0 ? -0.5f : 0.5f, 0, 0});
                        part->addComponent<BoxCollider>()->setSize({0.6f, 0.6f, 0.6f});
                    }
                    break;
                }
            }
            // Compound bodies leave c null and so are neither turned nor made triggers. That
            // leaves seven triggers: 0, 14, 21, 28, 42, 49 and 56.
            if (c) {
                c->transform().setEulerAngles({angle(rng), angle(rng), angle(rng)});
                if (i % 7 == 0) c->setIsTrigger(true);
            }
        }
        // Placed at z = 10, past the clutter. Twin 0 is created before twin 1, and the tie test
        // relies on that order.
        for (int twin = 0; twin < 2; ++twin) {
            sphere("twin sphere " + std::to_string(twin), {0, 1, 10}, 0.8f);
            box("twin box " + std::to_string(twin), {3, 1, 10}, {1, 1, 1});
        }
        // A quad of two triangles sharing a diagonal, with texture coordinates, so that the
        // triangle index and textureCoord are compared on real mesh hits. In the world it spans
        // heights 0 to 3.
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices = {{-3, -1, 0}, {3, -1, 0}, {3, 2, 0}, {-3, 2, 0}};
        mesh->indices = {0, 1, 2, 0, 2, 3};
        mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        object("painted wall", {0, 1, -7})->addComponent<MeshCollider>()->setSharedMesh(mesh);
        steps(1);
    }
};

}  // namespace

TEST_F(SkippingScene, FindsTheFirstHitOfTheWholeListThatIsKept) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Variant {
        const char* what;
        uint32_t mask;
        QueryTriggerInteraction triggers;
        int skipEvery;  // colliders whose instance id is a multiple of this are skipped (0: none)
    };
    const Variant variants[] = {
        {"nothing skipped", ~0u, QueryTriggerInteraction::Ignore, 0},
        {"every other collider skipped", ~0u, QueryTriggerInteraction::Ignore, 2},
        {"most colliders skipped, triggers met", ~0u, QueryTriggerInteraction::Collide, 3},
        {"one layer, some skipped", 1u, QueryTriggerInteraction::Ignore, 5},
        {"the other layer with triggers", 1u << kOtherLayer, QueryTriggerInteraction::Collide, 2},
    };
    int hits = 0, twins = 0, mesh = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        auto skip = [&](const Collider& c, const Rigidbody*) {
            // The first condition also keeps the remainder from dividing by zero. With 3, ids 3
            // and 6 are skipped while 4 and 5 are kept.
            return v.skipEvery > 0 && c.instanceId() % v.skipEvery == 0;
        };
        // The generator is not reseeded, so each variant gets its own 400 rays, 2000 in all.
        for (int i = 0; i < 400; ++i) {
            const Vector3 origin(6.0f * unit(rng), 1.0f + 1.5f * unit(rng), 6.0f * unit(rng));
            // Some rays pass through the twins' common centre (beyond the clutter), from outside them.
            const Vector3 target = i % 5 == 0 ? Vector3(i % 2 ? 0.0f : 3.0f, 1.0f, 10.0f)
                                              : Vector3(6.0f * unit(rng), 1.0f + unit(rng), 6.0f * unit(rng));
            // Short rays make the distance limit cut off hits that the long ones would reach.
            const float reach = i % 3 == 0 ? 4.0f : 30.0f;
            RaycastHit expected, got;
            const bool want = firstKept(*physics, origin, target - origin, reach, LayerMask(v.mask), v.triggers, skip, expected);
            const bool found = physics->raycastSkipping(origin, target - origin, got, reach, LayerMask(v.mask), skip, v.triggers);
            // Both must agree on whether there is a hit before the records are compared, because a
            // missed record has no collider to name.
            ASSERT_EQ(found, want) << "ray " << i;
            if (!found) continue;
            ++hits;
            const std::string& name = got.collider->gameObject().name();
            // rfind with position 0 matches at the start of the name alone.
            twins += name.rfind("twin", 0) == 0;
            mesh += got.triangleIndex >= 0;
            EXPECT_TRUE(sameBits(got, expected)) << "ray " << i << ": " << got.collider->gameObject().name() << " instead of "
                                                 << expected.collider->gameObject().name();
        }
    }
    // These floors keep the comparison from passing on misses alone, and make sure that ties and
    // mesh triangles did take part.
    EXPECT_GT(hits, 500);
    EXPECT_GT(twins, 50);
    EXPECT_GT(mesh, 5);
}

TEST_F(SkippingScene, EquallyNearHitsGoToTheEarlierColliderAsInTheList) {
    Collider* first = world.find("twin sphere 0")->getComponent<Collider>();
    Collider* second = world.find("twin sphere 1")->getComponent<Collider>();
    // The sphere's near side is at z = 10 + 0.8, so from 12.5 the hit lies 1.7 away for both
    // twins.
    const Vector3 origin(0, 1, 12.5f), direction(0, 0, -1);
    auto none = [](const Collider&, const Rigidbody*) { return false; };
    // Returning true means skip, so this passes over the first twin and leaves the second at the
    // same distance.
    auto notFirst = [&](const Collider& c, const Rigidbody*) { return &c == first; };
    RaycastHit hit;
    ASSERT_TRUE(physics->raycastSkipping(origin, direction, hit, 10.0f, LayerMask::everything(), none));
    EXPECT_EQ(hit.collider, first);
    EXPECT_NEAR(hit.distance, 1.7f, 1e-4f);
    ASSERT_TRUE(physics->raycastSkipping(origin, direction, hit, 10.0f, LayerMask::everything(), notFirst));
    EXPECT_EQ(hit.collider, second);
    EXPECT_NEAR(hit.distance, 1.7f, 1e-4f);
}

TEST_F(SkippingScene, SkippedOrMissedGivesNoHitAndLeavesTheRecordAlone) {
    auto everything = [](const Collider&, const Rigidbody*) { return true; };
    RaycastHit hit;
    // An arbitrary mark: if a failed call wrote to the record, the last check would see it change.
    hit.distance = 42.0f;
    EXPECT_FALSE(physics->raycastSkipping({0, 1, 12.5f}, {0, 0, -1}, hit, 10.0f, LayerMask::everything(), everything));
    // A direction of zero length counts as a miss, even though nothing is skipped here.
    EXPECT_FALSE(physics->raycastSkipping({0, 1, 12.5f}, {0, 0, 0}, hit, 10.0f, LayerMask::everything(),
                                          [](const Collider&, const Rigidbody*) { return false; }));
    EXPECT_EQ(hit.distance, 42.0f);
}

TEST_F(SkippingScene, TheSkipSeesTheBodyAHitWouldName) {
    // Rays across the room: every collider asked about arrives with the body its hits carry.
    int asked = 0, withBody = 0;
    // The callback does the checking itself; the result of the cast is ignored.
    auto check = [&](const Collider& c, const Rigidbody* body) {
        ++asked;
        withBody += body != nullptr;
        EXPECT_EQ(body, c.attachedRigidbody()) << c.gameObject().name();
        return true;  // skip all, so that every collider on the way is asked
    };
    RaycastHit hit;
    // The step of 0.5 is exact in binary, so this casts 21 rays, the one at z = 5 included.
    for (float z = -5.0f; z <= 5.0f; z += 0.5f)
        physics->raycastSkipping({-7.0f, 1.2f, z}, {1, 0, 0}, hit, 20.0f, LayerMask::everything(), check);
    // Without these counts the test would pass if the callback were not called, or were called for
    // bodiless colliders alone.
    EXPECT_GT(asked, 20);
    EXPECT_GT(withBody, 0);
}
