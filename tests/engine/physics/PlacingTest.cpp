// BulletWorld::place puts an object at its frame carried to the pose, and leaves the
// broadphase as Bullet's own update of the object's bounds would. Each case places the same
// objects in two worlds, once through place and once by the plain Bullet calls (the pose times
// the frame, then updateSingleAabb), and demands the same bits: the world transform, the
// proxy's bounds, the tree's box around it and the pairs found.
#include "engine/physics/BulletWorld.h"
#include "engine/physics/LayerBroadphase.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zz {
namespace {

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What kind of object, and whether the physics world would let its moves wait.
struct Kind {
    const char* name;
    bool trigger;
    bool body;      // a kinematic rigid body (else a moving collision object)
    bool mayDefer;  // as the physics world asks for it
};

const Kind kKinds[] = {
    {"trigger sphere", true, false, false},
    {"kinematic capsule", false, true, true},
    {"kinematic capsule placed at once", false, true, false},
    {"moving box", false, false, true},
};

struct Thing {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    btTransform frame;
    BodyProxy proxy;
};

// One world with one object of each kind plus a static floor and a few bodies forces move
// (so the moving ones have something to pair with).
struct Scene {
    // The objects outlive the world: emptying the world still reads them.
    std::vector<std::unique_ptr<Thing>> things;
    BulletWorld bullet;

    Scene() {
        for (const Kind& k : kKinds) add(k);
        for (int i = 0; i < 3; ++i) addDynamic(btVector3(btScalar(i) - 1, 1.0f, 0.5f));
    }
    void add(const Kind& k) {
        auto t = std::make_unique<Thing>();
        if (k.trigger) t->shape = std::make_unique<btSphereShape>(0.1f);
        else if (k.body) t->shape = std::make_unique<btCapsuleShape>(0.08f, 0.3f);
        else t->shape = std::make_unique<btBoxShape>(btVector3(0.2f, 0.1f, 0.3f));
        t->frame = btTransform(btQuaternion(btVector3(0.3f, 1, -0.2f).normalized(), 0.7f), btVector3(0.05f, 0.22f, -0.03f));
        if (k.body) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, t->shape.get());
            auto body = std::make_unique<btRigidBody>(info);
            body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            body->forceActivationState(DISABLE_DEACTIVATION);
            t->object = std::move(body);
        } else {
            t->object = std::make_unique<btCollisionObject>();
            t->object->setCollisionShape(t->shape.get());
            int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
            if (k.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            t->object->setCollisionFlags(flags);
            t->object->forceActivationState(DISABLE_DEACTIVATION);
        }
        t->object->setWorldTransform(t->frame);
        t->proxy.object = t->object.get();
        t->proxy.frame = &t->frame;
        t->proxy.moving = true;
        t->proxy.trigger = k.trigger;
        t->proxy.layerBits = 1;
        bullet.add(t->proxy);
        things.push_back(std::move(t));
    }
    void addDynamic(const btVector3& at) {
        auto t = std::make_unique<Thing>();
        t->shape = std::make_unique<btSphereShape>(0.25f);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, t->shape.get());
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        t->object = std::move(body);
        t->proxy.object = t->object.get();
        t->proxy.moving = true;
        t->proxy.layerBits = 1;
        bullet.add(t->proxy);
        static_cast<btRigidBody*>(t->object.get())->setGravity(btVector3(0, 0, 0));  // adding set the world's
        things.push_back(std::move(t));
    }
    LayerBroadphase& broadphase() { return *static_cast<LayerBroadphase*>(bullet.dynamics().getBroadphase()); }
};

// Poses along a wandering path: mostly small steps and turns (inside the grown boxes), now and
// then a jump, and rotations with exact zeros among them.
class Path {
public:
    explicit Path(uint32_t seed) : _rng(seed) {}
    void next(btVector3& position, btQuaternion& rotation) {
        const float jump = pick(12) == 0 ? 3.0f : 0.03f;
        _position += btVector3(uniform(-jump, jump), uniform(-jump, jump) * 0.3f, uniform(-jump, jump));
        _angle += uniform(-0.2f, 0.2f);
        position = _position;
        switch (pick(6)) {
        case 0: rotation = btQuaternion::getIdentity(); break;
        case 1: rotation = btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI); break;
        default: rotation = btQuaternion(btVector3(std::sin(_angle), 1, std::cos(_angle)).normalized(), _angle);
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(_rng); }
    std::mt19937 _rng;
    btVector3 _position{0, 1, 0};
    float _angle = 0;
};

void expectSame(Scene& placed, Scene& plain, size_t i, const std::string& when) {
    const Thing& a = *placed.things[i];
    const Thing& b = *plain.things[i];
    BulletWorld::fresh(*a.object);
    const std::string what = std::string(kKinds[i].name) + " " + when;
    EXPECT_TRUE(sameBits(a.object->getWorldTransform(), b.object->getWorldTransform())) << what << " (pose)";
    EXPECT_TRUE(sameBits(a.object->getInterpolationWorldTransform(), b.object->getInterpolationWorldTransform()))
        << what << " (interpolation pose)";
    const btBroadphaseProxy* ha = a.object->getBroadphaseHandle();
    const btBroadphaseProxy* hb = b.object->getBroadphaseHandle();
    EXPECT_TRUE(sameBits(ha->m_aabbMin, hb->m_aabbMin) && sameBits(ha->m_aabbMax, hb->m_aabbMax)) << what << " (bounds)";
    btVector3 loA, hiA, loB, hiB;
    placed.broadphase().leafBox(ha, loA, hiA);
    plain.broadphase().leafBox(hb, loB, hiB);
    EXPECT_TRUE(sameBits(loA, loB) && sameBits(hiA, hiB)) << what << " (tree box)";
}

std::vector<std::pair<int, int>> pairsOf(Scene& s) {
    std::vector<std::pair<int, int>> out;
    btOverlappingPairCache& cache = *s.bullet.dynamics().getBroadphase()->getOverlappingPairCache();
    for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
        const btBroadphasePair& p = cache.getOverlappingPairArray()[i];
        out.emplace_back(p.m_pProxy0->m_uniqueId, p.m_pProxy1->m_uniqueId);
    }
    return out;
}

TEST(Placing, LeavesTheObjectAndTheBroadphaseAsBulletsOwnUpdateDoes) {
    Scene placed, plain;
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        Path pathA(7 + uint32_t(i)), pathB(7 + uint32_t(i));
        for (int step = 0; step < 300; ++step) {
            btVector3 p;
            btQuaternion q;
            pathA.next(p, q);
            placed.bullet.place(placed.things[i]->proxy, p, q, kKinds[i].mayDefer);
            pathB.next(p, q);
            btCollisionObject& o = *plain.things[i]->object;
            o.setWorldTransform(btTransform(q, p) * plain.things[i]->frame);
            o.setInterpolationWorldTransform(o.getWorldTransform());
            plain.bullet.dynamics().updateSingleAabb(&o);
            if (step % 10 == 9) {
                placed.bullet.step(0.02f);
                plain.bullet.step(0.02f);
                ASSERT_EQ(pairsOf(placed), pairsOf(plain)) << kKinds[i].name << " step " << step;
            }
            expectSame(placed, plain, i, "step " + std::to_string(step));
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace zz
