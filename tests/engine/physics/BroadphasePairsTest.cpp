// The broadphase keeps a pair while the two leaves' grown boxes meet, and drops it once they
// part, however the objects wander. Sensors (which pair with everything that moves here) and
// kinematic boxes go back and forth, now and then far; after every step each kept pair must
// still have meeting boxes, and every two that meet must be kept.
#include "engine/physics/BulletWorld.h"
#include "engine/physics/LayerBroadphase.h"
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace zz {
namespace {

struct Wanderer {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    BodyProxy proxy;
    btVector3 position;
};

struct Field {
    std::vector<std::unique_ptr<Wanderer>> things;  // outlive the world, which takes them out as it goes
    BulletWorld bullet;
    std::mt19937 rng{11};

    Field() {
        for (int i = 0; i < 30; ++i) add(i % 3 == 0);
    }
    void add(bool sensor) {
        auto w = std::make_unique<Wanderer>();
        w->shape = sensor ? std::unique_ptr<btCollisionShape>(std::make_unique<btSphereShape>(0.4f))
                          : std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f));
        w->object = std::make_unique<btCollisionObject>();
        w->object->setCollisionShape(w->shape.get());
        int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        if (sensor) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        w->object->setCollisionFlags(flags);
        w->object->forceActivationState(DISABLE_DEACTIVATION);
        w->position = btVector3(uniform(-3, 3), 0, uniform(-3, 3));
        w->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), w->position));
        w->proxy.object = w->object.get();
        w->proxy.moving = true;
        w->proxy.trigger = sensor;
        w->proxy.layerBits = 1;
        bullet.add(w->proxy);
        things.push_back(std::move(w));
    }
    void step() {
        for (auto& w : things) {
            // Mostly small steps that stay in the grown box, sometimes a stride out of it.
            const float reach = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? 1.2f : 0.05f;
            w->position += btVector3(uniform(-reach, reach), 0, uniform(-reach, reach));
            bullet.place(w->proxy, w->position, btQuaternion::getIdentity(), false);
        }
        bullet.step(1.0f / 60.0f);
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    LayerBroadphase& broadphase() { return *static_cast<LayerBroadphase*>(bullet.dynamics().getBroadphase()); }

    bool meet(const btCollisionObject& a, const btCollisionObject& b) {
        btVector3 loA, hiA, loB, hiB;
        broadphase().leafBox(a.getBroadphaseHandle(), loA, hiA);
        broadphase().leafBox(b.getBroadphaseHandle(), loB, hiB);
        return Intersect(btDbvtVolume::FromMM(loA, hiA), btDbvtVolume::FromMM(loB, hiB));
    }
    std::set<std::pair<const void*, const void*>> kept() {
        std::set<std::pair<const void*, const void*>> out;
        btBroadphasePairArray& pairs = broadphase().getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const void* a = pairs[i].m_pProxy0->m_clientObject;
            const void* b = pairs[i].m_pProxy1->m_clientObject;
            out.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
        }
        return out;
    }
};

TEST(BroadphasePairs, KeptExactlyWhileTheGrownBoxesMeet) {
    Field field;
    int dropped = 0, made = 0;
    auto before = field.kept();
    for (int frame = 0; frame < 150; ++frame) {
        field.step();
        const auto now = field.kept();
        for (const auto& p : before) dropped += now.count(p) == 0;
        for (const auto& p : now) made += before.count(p) == 0;
        for (size_t i = 0; i < field.things.size(); ++i)
            for (size_t j = i + 1; j < field.things.size(); ++j) {
                const btCollisionObject& a = *field.things[i]->object;
                const btCollisionObject& b = *field.things[j]->object;
                // Two kinematic solids never pair (see BulletWorld's pair filter).
                if (a.hasContactResponse() && b.hasContactResponse()) continue;
                const void* pa = &a;
                const void* pb = &b;
                const bool isKept = now.count(pa < pb ? std::make_pair(pa, pb) : std::make_pair(pb, pa)) != 0;
                ASSERT_EQ(isKept, field.meet(a, b)) << "frame " << frame << ", objects " << i << " and " << j;
            }
        before = now;
    }
    // The walk did make and drop pairs.
    EXPECT_GT(made, 0);
    EXPECT_GT(dropped, 0);
}

}  // namespace
}  // namespace zz
