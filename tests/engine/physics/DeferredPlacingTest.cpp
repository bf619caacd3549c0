// Animated kinematic bones and the colliders riding on them may reach Bullet late (see
// PhysicsWorld::setDeferredPlacing). Each case here runs the same scene twice, once with every
// move taken in at once, and demands the very same answers, bit for bit.
#include "PhysicsTestScene.h"
#include "engine/physics/CharacterJoint.h"
#include <cmath>
#include <memory>
#include <sstream>

using namespace zz;
using namespace zz::phystest;

namespace {

// A walking "arm": a root that slides along x, three bones with kinematic bodies and capsules,
// swinging a little every step (as animation does), and a trigger sphere on the last one.
struct Rig {
    World world;
    PhysicsWorld* physics = nullptr;
    GameObject* root = nullptr;
    std::vector<GameObject*> bones;
    SphereCollider* hand = nullptr;
    TriggerLog* handLog = nullptr;
    int frame = 0;

    explicit Rig(bool deferred) {
        physics = &world.system<PhysicsWorld>();
        physics->setDeferredPlacing(deferred);
        auto* floor = world.createGameObject("floor")->addComponent<BoxCollider>();
        floor->setSize({40, 1, 40});
        floor->transform().setPosition({0, -0.5f, 0});
        root = world.createGameObject("root");
        root->transform().setPosition({-3, 1, 0});
        Transform* parent = &root->transform();
        for (int i = 0; i < 3; ++i) {
            GameObject* bone = world.createGameObject("bone" + std::to_string(i), parent);
            bone->transform().setLocalPosition({0.0f, i == 0 ? 0.0f : 0.45f, 0.0f});
            auto* capsule = bone->addComponent<CapsuleCollider>();
            capsule->setRadius(0.08f);
            capsule->setHeight(0.45f);
            capsule->setCenter({0, 0.22f, 0});
            auto* rb = bone->addComponent<Rigidbody>();
            rb->setIsKinematic(true);
            bones.push_back(bone);
            parent = &bone->transform();
        }
        GameObject* handObject = world.createGameObject("hand", parent);
        handObject->transform().setLocalPosition({0, 0.45f, 0});
        hand = handObject->addComponent<SphereCollider>();
        hand->setRadius(0.1f);
        hand->setIsTrigger(true);
        handLog = handObject->addComponent<TriggerLog>();
    }

    // The pose of frame `frame`: small swings most steps, with the root walking on.
    void pose() {
        const float t = static_cast<float>(frame) * kStep;
        root->transform().setPosition({-3.0f + t * 1.5f, 1.0f, 0.0f});
        for (size_t i = 0; i < bones.size(); ++i) {
            const float angle = 25.0f * std::sin(t * 3.0f + static_cast<float>(i));
            bones[i]->transform().setLocalRotation(math::angleAxis(angle, Vector3(0, 0, 1)));
        }
    }
    void stepPosed() {
        pose();
        ++frame;
        world.runFrame(kStep);
    }
};

// Everything a few queries across the rig's path report, written out exactly.
std::string look(PhysicsWorld& physics) {
    std::ostringstream out;
    out.precision(9);
    auto hit = [&](bool found, const RaycastHit& h) {
        if (!found) {
            out << "-\n";
            return;
        }
        out << h.collider->gameObject().name() << ' ' << h.distance << ' ' << h.point.x << ' ' << h.point.y << ' '
            << h.point.z << ' ' << h.normal.x << ' ' << h.normal.y << ' ' << h.normal.z << '\n';
    };
    // First, while bones may still wait to be placed: a first-hit walk leaves out whatever lies
    // beyond its best hit so far, and must not see less for it.
    for (int i = 0; i < 24; ++i)
        for (float y : {1.1f, 1.5f, 1.9f}) {
            RaycastHit h;
            hit(physics.raycastSkipping({-3.5f + 0.25f * static_cast<float>(i), y, -3}, {0.05f, 0, 1}, h, 10.0f,
                                        LayerMask::everything(),
                                        [](const Collider& c, const Rigidbody*) { return c.gameObject().name() == "bone1"; }),
                h);
        }
    for (int i = 0; i < 24; ++i) {
        const float x = -3.5f + 0.25f * static_cast<float>(i);
        for (float y : {1.1f, 1.5f, 1.9f}) {
            RaycastHit h;
            hit(physics.raycast({x, y, -3}, {0.05f, 0, 1}, h, 10.0f), h);
            RaycastHit s;
            hit(physics.sphereCast({x, y, 3}, 0.05f, {0, 0.02f, -1}, s, 10.0f), s);
        }
        for (const RaycastHit& h : physics.raycastAll({x, 3, 0.02f}, {0, -1, 0}, 5.0f)) hit(true, h);
        for (Collider* c : physics.overlapSphere({x, 1.6f, 0}, 0.2f, LayerMask::everything(), QueryTriggerInteraction::Collide))
            out << c->gameObject().name() << ' ';
        out << '\n';
    }
    return out.str();
}

std::string poseOf(const Transform& t) {
    std::ostringstream out;
    out.precision(9);
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    out << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.w << ' ' << q.x << ' ' << q.y << ' ' << q.z;
    return out.str();
}

class DeferredPlacing : public ::testing::Test {
protected:
    Rig eager{false};
    Rig deferred{true};

    template <class F>
    void both(F&& f) {
        f(eager);
        f(deferred);
    }
};

}  // namespace

TEST_F(DeferredPlacing, RaysSweepsAndOverlapsSeeTheBonesWhereTheyWerePlaced) {
    std::string before;
    for (int i = 0; i < 120; ++i) {
        both([](Rig& r) { r.stepPosed(); });
        const std::string seen = look(*eager.physics);
        ASSERT_EQ(seen, look(*deferred.physics)) << "after step " << i;
        if (i == 60) before = seen;
        // Posed again without a step (a frame without physics): queries still see the last step's pose.
        if (i % 7 == 3) {
            both([](Rig& r) {
                ++r.frame;
                r.pose();
            });
            ASSERT_EQ(seen, look(*eager.physics)) << "posed after step " << i;
            ASSERT_EQ(seen, look(*deferred.physics)) << "posed after step " << i;
        }
    }
    // The rig did cross the lines looked along.
    EXPECT_NE(before.find("bone2"), std::string::npos);
    EXPECT_NE(before, look(*eager.physics));
}

TEST_F(DeferredPlacing, ABodyFallingOnMovingBonesEndsTheSame) {
    both([](Rig& r) {
        auto* crate = r.world.createGameObject("crate")->addComponent<BoxCollider>();
        crate->setSize({0.3f, 0.3f, 0.3f});
        crate->transform().setPosition({-2.4f, 3.2f, 0.05f});
        crate->gameObject().addComponent<Rigidbody>()->setMass(2.0f);
        crate->gameObject().addComponent<CollisionLog>();
    });
    for (int i = 0; i < 150; ++i) {
        both([](Rig& r) { r.stepPosed(); });
        const Transform& a = eager.world.find("crate")->transform();
        ASSERT_EQ(poseOf(a), poseOf(deferred.world.find("crate")->transform())) << "step " << i;
    }
    // It landed on the arm on its way down.
    const auto& hits = deferred.world.find("crate")->getComponent<CollisionLog>()->collisions;
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name().rfind("bone", 0), 0u) << hits.front().gameObject->name();
    EXPECT_EQ(hits.size(), eager.world.find("crate")->getComponent<CollisionLog>()->collisions.size());
}

TEST_F(DeferredPlacing, ATriggerOnABoneMeetsACharacterTheSame) {
    both([](Rig& r) {
        GameObject* player = r.world.createGameObject("player");
        player->transform().setPosition({-1.2f, 1.5f, 0.0f});
        auto* cc = player->addComponent<CharacterController>();
        cc->setHeight(1.8f);
        cc->setRadius(0.3f);
        player->addComponent<TriggerLog>();
        // And a sensor the swinging bones brush through.
        auto* zone = r.world.createGameObject("zone")->addComponent<BoxCollider>();
        zone->transform().setPosition({0.5f, 1.9f, 0});
        zone->setSize({0.2f, 0.3f, 0.6f});
        zone->setIsTrigger(true);
        zone->gameObject().addComponent<TriggerLog>();
    });
    for (int i = 0; i < 200; ++i) {
        both([](Rig& r) {
            r.stepPosed();
            // The player steps back and forth through the swinging arm's reach.
            const float t = static_cast<float>(r.frame) * kStep;
            r.world.find("player")->getComponent<CharacterController>()->move({0.02f * std::sin(t * 2.0f), 0, 0});
        });
        ASSERT_EQ(eager.handLog->events, deferred.handLog->events) << "step " << i;
        ASSERT_EQ(eager.world.find("player")->getComponent<TriggerLog>()->events,
                  deferred.world.find("player")->getComponent<TriggerLog>()->events);
        ASSERT_EQ(poseOf(eager.world.find("player")->transform()), poseOf(deferred.world.find("player")->transform()));
        ASSERT_EQ(eager.world.find("zone")->getComponent<TriggerLog>()->events,
                  deferred.world.find("zone")->getComponent<TriggerLog>()->events);
    }
    EXPECT_GE(deferred.handLog->count("enter:player"), 1);
    EXPECT_GE(deferred.handLog->count("exit:player"), 1);
    const TriggerLog& zone = *deferred.world.find("zone")->getComponent<TriggerLog>();
    EXPECT_GE(zone.count("enter:bone2") + zone.count("enter:bone1"), 1);
}

TEST_F(DeferredPlacing, ARagdollStartsFromTheExactAnimatedPose) {
    for (int i = 0; i < 37; ++i) both([](Rig& r) { r.stepPosed(); });
    // Posed once more, then let go within the same frame, as a zombie killed mid-swing is.
    both([](Rig& r) {
        r.pose();
        for (GameObject* b : r.bones) b->getComponent<Rigidbody>()->setIsKinematic(false);
    });
    std::vector<Vector3> posed;
    for (GameObject* b : deferred.bones) posed.push_back(b->transform().position());
    for (int i = 0; i < 60; ++i) {
        both([](Rig& r) { r.world.runFrame(kStep); });
        for (size_t k = 0; k < eager.bones.size(); ++k)
            ASSERT_EQ(poseOf(eager.bones[k]->transform()), poseOf(deferred.bones[k]->transform()))
                << "step " << i << " bone " << k;
        if (i == 0) {
            for (size_t k = 0; k < posed.size(); ++k)
                EXPECT_LT(glm::length(deferred.bones[k]->transform().position() - posed[k]), 0.05f) << k;
        }
    }
    EXPECT_LT(deferred.bones[2]->transform().position().y, 0.5f);  // it fell
}

TEST_F(DeferredPlacing, ABoneTeleportedFarIsFoundAtItsNewPlace) {
    for (int i = 0; i < 10; ++i) both([](Rig& r) { r.stepPosed(); });
    both([](Rig& r) {
        r.root->transform().setPosition({100, 1, 50});
        r.world.runFrame(kStep);
    });
    for (Rig* r : {&eager, &deferred}) {
        RaycastHit h;
        ASSERT_TRUE(r->physics->raycast({100, 1.2f, 47}, {0, 0, 1}, h, 6.0f));
        EXPECT_EQ(h.collider->gameObject().name(), "bone0");
        EXPECT_FALSE(r->physics->raycast({-2.7f, 1.2f, -3}, {0, 0, 1}, 6.0f));
        const std::vector<Collider*> near = r->physics->overlapSphere({100, 1.2f, 50}, 0.3f);
        ASSERT_FALSE(near.empty());
        EXPECT_EQ(near.front()->gameObject().name(), "bone0");
    }
    EXPECT_EQ(look(*eager.physics), look(*deferred.physics));
}

TEST_F(DeferredPlacing, ABodyReadBetweenStepsIsWhereItWasPlaced) {
    for (int i = 0; i < 23; ++i) both([](Rig& r) { r.stepPosed(); });
    for (size_t k = 0; k < eager.bones.size(); ++k) {
        const Vector3 a = eager.bones[k]->getComponent<Rigidbody>()->worldCenterOfMass();
        const Vector3 b = deferred.bones[k]->getComponent<Rigidbody>()->worldCenterOfMass();
        EXPECT_EQ(a, b) << k;
        EXPECT_LT(glm::length(b - deferred.bones[k]->transform().position()), 0.3f) << k;
    }
}

// Parts of a body's shape on a walking rig: a change of layer or parent that comes with the
// bone's moves still reaches the world, however long the bone has been moving before.
TEST_F(DeferredPlacing, APartChangingLayerOrParentMidWalkIsTakenIn) {
    both([](Rig& r) {
        GameObject* elbow = r.world.createGameObject("elbow", &r.bones[1]->transform());
        elbow->transform().setLocalPosition({0.1f, 0.3f, 0});
        elbow->addComponent<SphereCollider>()->setRadius(0.12f);
    });
    for (int i = 0; i < 30; ++i) both([](Rig& r) { r.stepPosed(); });
    auto seenOn = [](Rig& r, const char* name, uint32_t mask) {
        const Vector3 at = r.world.find(name)->transform().position();
        RaycastHit h;
        return r.physics->raycast(at + Vector3(0, 0, -2), {0, 0, 1}, h, 4.0f, LayerMask(mask)) &&
               h.collider->gameObject().name() == name;
    };
    both([](Rig& r) {
        r.world.find("elbow")->setLayer(7);
        r.bones[0]->setLayer(8);
        r.stepPosed();
    });
    for (Rig* r : {&eager, &deferred}) {
        EXPECT_TRUE(seenOn(*r, "elbow", 1u << 7));
        EXPECT_FALSE(seenOn(*r, "elbow", ~(1u << 7)));
        EXPECT_TRUE(seenOn(*r, "bone0", 1u << 8));
        EXPECT_FALSE(seenOn(*r, "bone0", ~(1u << 8)));
    }
    both([](Rig& r) {
        r.world.find("elbow")->transform().setParent(&r.root->transform());
        r.stepPosed();
    });
    for (Rig* r : {&eager, &deferred}) {
        RaycastHit h;
        const Vector3 at = r->world.find("elbow")->transform().position();
        ASSERT_TRUE(r->physics->raycast(at + Vector3(0, 0, -2), {0, 0, 1}, h, 4.0f, LayerMask(1u << 7)));
        EXPECT_EQ(h.rigidbody, nullptr);  // no longer part of the bone's body
    }
    for (int i = 0; i < 20; ++i) {
        both([](Rig& r) { r.stepPosed(); });
        ASSERT_EQ(look(*eager.physics), look(*deferred.physics)) << i;
    }
}

// A weight let go on a long joint from an animated bone, out of reach of the bone's own
// box: the joint's solver reads the animated bone's pose at every step.
TEST_F(DeferredPlacing, AWeightHangingFromAnAnimatedBoneSwingsTheSame) {
    both([](Rig& r) {
        GameObject* weight = r.world.createGameObject("weight");
        weight->transform().setPosition(r.bones[0]->transform().position() + Vector3(0, -0.1f, 1.5f));
        weight->addComponent<SphereCollider>()->setRadius(0.1f);
        auto* rb = weight->addComponent<Rigidbody>();
        rb->setIsKinematic(true);
        auto* joint = weight->addComponent<CharacterJoint>();
        joint->setAnchor({0, 0, -1.5f});  // at the bone
        joint->setAxis({0, 0, 1});
        joint->setConnectedBody(r.bones[0]->getComponent<Rigidbody>());
    });
    for (int i = 0; i < 5; ++i) both([](Rig& r) { r.stepPosed(); });
    both([](Rig& r) { r.world.find("weight")->getComponent<Rigidbody>()->setIsKinematic(false); });
    for (int i = 0; i < 120; ++i) {
        both([](Rig& r) { r.stepPosed(); });
        const Transform& weight = deferred.world.find("weight")->transform();
        ASSERT_EQ(poseOf(eager.world.find("weight")->transform()), poseOf(weight)) << "step " << i;
        // Still held by the bone it hangs from, walking on with it.
        EXPECT_LT(glm::length(weight.position() - deferred.bones[0]->transform().position()), 1.8f) << "step " << i;
    }
    EXPECT_GT(deferred.world.find("weight")->transform().position().x, -2.0f);
}
