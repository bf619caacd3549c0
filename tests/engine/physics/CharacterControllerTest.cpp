#include "PhysicsTestScene.h"
#include "engine/core/Fields.h"
#include <cmath>

using namespace zz;
using namespace zz::phystest;

namespace {

// Walks the capsule in its per-step callback the way the player controllers do: a horizontal
// speed, gravity while airborne and a small push down while grounded.
class Walker : public Behaviour {
    ZZ_COMPONENT(Walker, Behaviour)
    Vector3 direction{0, 0, 1};
    float speed = 2.0f;
    float vertical = 0.0f;
    std::vector<uint32_t> flags;
    std::vector<bool> grounded;
    void fixedUpdate() override {
        auto* cc = getComponent<CharacterController>();
        const float dt = world().clock().deltaTime;
        vertical = cc->isGrounded() ? -1.0f : vertical - 9.81f * dt;
        flags.push_back(cc->move((math::normalized(direction) * speed + Vector3(0, vertical, 0)) * dt));
        grounded.push_back(cc->isGrounded());
    }
    bool sawFlag(uint32_t f) const {
        return std::any_of(flags.begin(), flags.end(), [f](uint32_t x) { return (x & f) != 0; });
    }
};

class ControllerScene : public PhysicsScene {
protected:
    void SetUp() override {
        floor();
        player = object("player", {0, 1.02f, 0});
        cc = player->addComponent<CharacterController>();
        walker = player->addComponent<Walker>();
    }
    Vector3 at() const { return player->transform().position(); }
    // A ramp rising along +z at `degrees`, its surface meeting the floor at z = 1.
    void ramp(float degrees) {
        const float t = 1.0f, length = 12.0f;
        const Quaternion q = glm::angleAxis(-degrees * math::kDegToRad, Vector3(1, 0, 0));
        BoxCollider* r = box("ramp", {0, 0, 0}, {6, t, length});
        r->transform().setRotation(q);
        r->transform().setPosition(Vector3(0, 0, 1) - q * Vector3(0, t / 2, -length / 2));
    }

    GameObject* player = nullptr;
    CharacterController* cc = nullptr;
    Walker* walker = nullptr;
};

ZZ_DEFINE_COMPONENT(Walker) {}

}  // namespace

TEST_F(ControllerScene, WalksOnFlatGroundGroundedAtWalkingSpeed) {
    steps(50);
    EXPECT_NEAR(at().z, 2.0f, 0.05f);
    EXPECT_NEAR(at().y, 1.0f, 0.03f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(cc->collisionFlags() & CollisionBelow);
    EXPECT_FALSE(cc->collisionFlags() & CollisionSides);
    EXPECT_NEAR(cc->velocity().z, 2.0f, 0.05f);
    EXPECT_NEAR(cc->velocity().y, 0.0f, 0.05f);
}

TEST_F(ControllerScene, ClimbsALedgeUpToTheStepOffsetOnly) {
    box("step", {-2, 0.15f, 3}, {2, 0.3f, 4});    // 0.3 m, front face at z = 1
    box("ledge", {2, 0.3f, 3}, {2, 0.6f, 4});     // 0.6 m
    player->transform().setPosition({-2, 1.02f, 0});
    steps(75);
    EXPECT_NEAR(at().y, 1.3f, 0.05f);
    EXPECT_GT(at().z, 2.5f);
    EXPECT_TRUE(cc->isGrounded());

    player->transform().setPosition({2, 1.02f, 0});
    walker->flags.clear();
    steps(75);
    EXPECT_NEAR(at().y, 1.0f, 0.05f);
    EXPECT_NEAR(at().z, 0.5f, 0.05f);
    EXPECT_TRUE(walker->sawFlag(CollisionSides));
}

TEST_F(ControllerScene, StopsAtAWallAndSlidesAlongIt) {
    box("wall", {0, 1.5f, 2}, {20, 3, 1});  // face at z = 1.5
    steps(50);
    EXPECT_NEAR(at().z, 1.0f, 0.05f);
    EXPECT_TRUE(cc->collisionFlags() & CollisionSides);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().z, 0.0f, 0.05f);
    walker->direction = {1, 0, 1};
    const float x0 = at().x;
    steps(50);
    EXPECT_NEAR(at().z, 1.0f, 0.05f);
    EXPECT_NEAR(at().x - x0, 2.0f * std::sqrt(0.5f), 0.1f);
}

TEST_F(ControllerScene, WalksUpAThirtyDegreeSlope) {
    ramp(30.0f);
    steps(100);
    EXPECT_GT(at().y, 2.0f);
    EXPECT_TRUE(cc->isGrounded());
    // On the surface: the capsule's foot is as high as the ramp under it.
    const float surface = (at().z - 1.0f) * std::tan(30.0f * math::kDegToRad);
    EXPECT_NEAR(at().y - 1.0f, surface, 0.25f);
}

TEST_F(ControllerScene, CannotWalkUpASixtyDegreeSlope) {
    ramp(60.0f);
    steps(100);
    EXPECT_LT(at().y, 1.35f);
    EXPECT_LT(at().z, 1.2f);
    EXPECT_TRUE(walker->sawFlag(CollisionSides) || walker->sawFlag(CollisionBelow));
}

TEST_F(ControllerScene, CrouchedCapsulePassesUnderACeilingThatStopsAStandingOne) {
    box("ceiling", {0, 1.9f, 3}, {4, 1, 4});  // underside at 1.4 m, from z = 1
    steps(50);
    EXPECT_NEAR(at().z, 0.5f, 0.05f);
    EXPECT_TRUE(walker->sawFlag(CollisionSides));

    // Crouch: half the height, the centre lowered so the feet stay on the floor.
    cc->setHeight(1.0f);
    cc->setCenter({0, -0.5f, 0});
    steps(50);
    EXPECT_GT(at().z, 2.4f);
    EXPECT_NEAR(at().y, 1.0f, 0.03f);
    EXPECT_TRUE(cc->isGrounded());
    // Standing up would hit the ceiling: the head-room ray from the feet sees it.
    RaycastHit hit;
    EXPECT_TRUE(physics->raycast(at() + Vector3(0, -0.9f, 0), {0, 1, 0}, hit, 2.0f));
    EXPECT_EQ(hit.gameObject()->name(), "ceiling");
    // Jumping under it strikes it from below.
    walker->setEnabled(false);
    const float y0 = at().y;
    const uint32_t flags = cc->move({0, 0.5f, 0});
    EXPECT_TRUE(flags & CollisionAbove);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_NEAR(at().y - y0, 1.4f - 1.02f - 0.02f, 0.03f);
}

TEST_F(ControllerScene, GroundedAndFlagsFollowEachMove) {
    walker->setEnabled(false);
    player->transform().setPosition({0, 3, 0});
    EXPECT_EQ(cc->move({0, -0.1f, 0}), CollisionNone);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_EQ(cc->move({0, -5.0f, 0}), CollisionBelow);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(at().y, 1.02f, 0.01f);
    EXPECT_EQ(cc->move({0, 1.0f, 0}), CollisionNone);
    EXPECT_FALSE(cc->isGrounded());
}

TEST_F(ControllerScene, FollowsTheGroundDownWhileGrounded) {
    // Walking off a 0.2 m drop snaps down instead of floating.
    box("platform", {0, 0.1f, -3}, {4, 0.2f, 6});  // top at 0.2, ending at z = 0
    player->transform().setPosition({0, 1.22f, -1});
    walker->vertical = 0.0f;
    steps(40);
    EXPECT_GT(at().z, 0.5f);
    EXPECT_NEAR(at().y, 1.02f, 0.05f);
    for (size_t i = 1; i < walker->grounded.size(); ++i) EXPECT_TRUE(walker->grounded[i]) << i;
}

TEST_F(ControllerScene, ReportsTouchedCollidersDuringTheMove) {
    auto* log = player->addComponent<ControllerHitLog>();
    BoxCollider* wall = box("wall", {0, 1.5f, 2}, {20, 3, 1});
    walker->setEnabled(false);
    cc->move({0, -0.05f, 0});
    ASSERT_EQ(log->hits.size(), 1u);  // the floor
    EXPECT_EQ(log->hits[0].gameObject->name(), "floor");
    EXPECT_EQ(log->hits[0].controller, cc);
    log->hits.clear();
    // Into the wall: the wall, then the floor it keeps to, each once, before move returns.
    cc->move({0, 0, 2.0f});
    ASSERT_EQ(log->hits.size(), 2u);
    EXPECT_EQ(log->hits[0].collider, wall);
    EXPECT_EQ(log->hits[1].gameObject->name(), "floor");
    EXPECT_NEAR(log->hits[0].moveDirection.z, 1.0f, 1e-5f);
    EXPECT_NEAR(log->hits[0].moveLength, 2.0f, 1e-5f);
    EXPECT_NEAR(log->hits[0].normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(log->hits[0].point.z, 1.5f, 0.01f);
    log->setEnabled(false);
    cc->move({0, 0, 1.0f});
    EXPECT_EQ(log->hits.size(), 2u);
}

TEST_F(ControllerScene, TriggersSeeTheCapsule) {
    BoxCollider* zone = box("zone", {0, 1, 1.5f}, {4, 2, 1});
    zone->setIsTrigger(true);
    auto* zoneLog = zone->gameObject().addComponent<TriggerLog>();
    auto* playerLog = player->addComponent<TriggerLog>();
    steps(75);
    EXPECT_EQ(zoneLog->count("enter:player"), 1);
    EXPECT_EQ(zoneLog->count("exit:player"), 1);
    EXPECT_EQ(playerLog->count("enter:zone"), 1);
    EXPECT_GT(at().z, 2.9f);  // triggers do not block
}

TEST_F(ControllerScene, WithCollisionOffOnlyStaticGeometryStopsIt) {
    BoxCollider* crate = box("crate", {0, 0.5f, 1.5f}, {1, 1, 1});
    body(crate, 1.0f, true);
    box("wall", {0, 1.5f, 4}, {20, 3, 1});  // face at z = 3.5
    cc->setDetectCollisions(false);
    steps(100);
    EXPECT_NEAR(at().z, 3.0f, 0.05f);
}

TEST_F(ControllerScene, IsPushedOutOfABodyThatMovedIntoIt) {
    walker->setEnabled(false);
    BoxCollider* lift = box("lift", {0, -0.5f, 0}, {2, 1, 2});
    body(lift, 1.0f, true);
    cc->move({0, -0.05f, 0});
    lift->transform().setPosition({0, -0.3f, 0});  // the lift rises 0.2 m into the capsule
    steps(1);
    cc->move({0, -0.05f, 0});
    EXPECT_NEAR(at().y, 1.22f, 0.03f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerScene, RidesALiftUpAndDownAndIsCarriedAcrossWithoutFallingThrough) {
    walker->speed = 0.0f;
    BoxCollider* lift = box("lift", {10, -0.49f, 10}, {2, 1, 2});
    body(lift, 1.0f, true);
    player->transform().setPosition({10, 1.03f, 10});
    steps(5);
    ASSERT_EQ(cc->ground(), lift);
    struct Leg {
        Vector3 perStep;
        int steps;
    };
    // 1 m/s up, 1.5 m/s down (faster than the capsule would fall at first), 1 m/s across.
    for (const Leg& leg : {Leg{{0, 0.02f, 0}, 100}, Leg{{0, -0.03f, 0}, 60}, Leg{{0.02f, 0, 0}, 50}}) {
        for (int i = 0; i < leg.steps; ++i) {
            lift->transform().setPosition(lift->transform().position() + leg.perStep);
            steps(1);
            const float above = at().y - (lift->transform().position().y + 0.5f);
            ASSERT_NEAR(above, 1.0f, 0.06f) << "step " << i;
            ASSERT_TRUE(cc->isGrounded()) << "step " << i;
        }
    }
    EXPECT_NEAR(at().x - lift->transform().position().x, 0.0f, 0.05f);
}

TEST_F(ControllerScene, TurnsWithATurningPlatform) {
    walker->speed = 0.0f;
    BoxCollider* disc = box("turntable", {10, -0.49f, 10}, {6, 1, 6});
    body(disc, 1.0f, true);
    player->transform().setPosition({12, 1.03f, 10});  // 2 m from the axis
    steps(5);
    for (int i = 0; i < 45; ++i) {
        disc->transform().setRotation(math::euler({0.0f, 2.0f * float(i + 1), 0.0f}));
        steps(1);
    }
    // A quarter turn carries the capsule a quarter round the axis and turns it with it.
    const Vector3 offset = at() - Vector3(10, at().y, 10);
    EXPECT_NEAR(glm::length(offset), 2.0f, 0.06f);
    EXPECT_NEAR(offset.z, -2.0f, 0.1f);
    EXPECT_NEAR(math::eulerAngles(player->transform().rotation()).y, 90.0f, 1.0f);
}
