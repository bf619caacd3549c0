/*
 * Runs small scenes through the physics world and checks what a rigid body does in them: falling,
 * resting, reporting collisions, switching between kinematic and simulated, answering forces,
 * sleeping, and being held or released by joints. Most tests use the fixture's world: they place
 * colliders, attach bodies with a helper, advance a number of fixed steps and then read
 * transforms, velocities or collision logs. Expected values come from simple mechanics, with a
 * tolerance for the solver. Changes made by code are mostly followed by a step before the result
 * is read, except where an immediate effect is the point.
 */
#include "PhysicsTestScene.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include <cmath>

using namespace zz;
using namespace zz::phystest;

// Ten steps are counted as 0.2 s, in which free fall covers about 0.196 m. The factor 0.8 asks for
// at least 0.157 m of it, which leaves room for the integrator. At rest the centre is one radius
// above the floor's top at y = 0.
TEST_F(PhysicsScene, DroppedBallFallsAndRestsOnTheFloor) {
    floor();
    SphereCollider* ball = sphere("ball", {0, 3, 0}, 0.5f);
    body(ball);
    steps(10);
    const float y10 = ball->transform().position().y;
    EXPECT_LT(y10, 3.0f - 0.5f * 9.81f * 0.2f * 0.2f * 0.8f);
    steps(150);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(physics->gravity().y, -9.81f, 1e-6f);
}

// The ball's underside starts 2 m above the floor. A log of exactly one entry after 60 steps shows
// that a lasting contact is reported when it begins and not again on each step.
TEST_F(PhysicsScene, CollisionEnterReachesBothSidesOnceWithImpactSpeedAndContacts) {
    BoxCollider* ground = floor();
    auto* groundLog = ground->gameObject().addComponent<CollisionLog>();
    SphereCollider* ball = sphere("ball", {0, 2.5f, 0}, 0.5f);
    body(ball);
    auto* ballLog = ball->gameObject().addComponent<CollisionLog>();
    steps(60);
    // Asserted rather than expected, because the lines below index the first entry.
    ASSERT_EQ(ballLog->collisions.size(), 1u);
    ASSERT_EQ(groundLog->collisions.size(), 1u);
    const Collision& c = ballLog->collisions[0];
    EXPECT_EQ(c.collider, ground);
    EXPECT_EQ(c.gameObject, &ground->gameObject());
    // The floor has a collider but no body, so the ball's side sees null here, while the floor's
    // side sees the ball's body.
    EXPECT_EQ(c.rigidbody, nullptr);
    // Dropped 2 m: about sqrt(2 g h) = 6.3 m/s when it lands.
    EXPECT_NEAR(glm::length(c.relativeVelocity), std::sqrt(2.0f * 9.81f * 2.0f), 0.5f);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 0.05f);  // from the floor towards the ball
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_EQ(c.contacts[0].thisCollider, ball);
    EXPECT_EQ(groundLog->collisions[0].collider, ball);
    EXPECT_EQ(groundLog->collisions[0].rigidbody, ball->attachedRigidbody());
    // The same contact seen from the floor has its normal turned round.
    EXPECT_NEAR(groundLog->collisions[0].contacts[0].normal.y, -1.0f, 0.05f);
}

// The lid has a collider but no body of its own, so it moves as part of the crate's. Its sphere
// starts with its underside at 1 - 0.6 - 0.3 = 0.1 above the floor. The collision must reach both
// the object with the collider and the object with the body.
TEST_F(PhysicsScene, CollisionOfAChildColliderAlsoReachesTheBodysObject) {
    floor();
    GameObject* crate = object("crate", {0, 1, 0});
    body(crate->addComponent<BoxCollider>());
    auto* crateLog = crate->addComponent<CollisionLog>();
    GameObject* lid = world.createGameObject("lid", &crate->transform());
    lid->transform().setLocalPosition({0, -0.6f, 0});
    lid->addComponent<SphereCollider>()->setRadius(0.3f);
    auto* lidLog = lid->addComponent<CollisionLog>();
    steps(40);
    EXPECT_FALSE(lidLog->collisions.empty());
    EXPECT_FALSE(crateLog->collisions.empty());
}

// Walks one body through the switches in order: kinematic, moved by code, simulated, held in
// mid-air, and released again. Each stage starts from where the last one left the ball.
TEST_F(PhysicsScene, KinematicBodiesFollowTheirTransformAndCanBeSwitched) {
    floor();
    SphereCollider* ball = sphere("ball", {0, 3, 0}, 0.5f);
    Rigidbody* rb = body(ball, 1.0f, true);
    steps(20);
    EXPECT_FLOAT_EQ(ball->transform().position().y, 3.0f);
    EXPECT_EQ(rb->velocity(), Vector3(0.0f));
    // Moved by code: the body is teleported, queries and contacts see the new place.
    ball->transform().setPosition({5, 3, 0});
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({5, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, ball);

    // From here the simulation moves the ball. At 0.02 s a step, 25 steps drop it about 1.2 m from
    // 3, which is below the limit of 2.
    rb->setIsKinematic(false);
    steps(25);
    EXPECT_LT(ball->transform().position().y, 2.0f);
    EXPECT_LT(rb->velocity().y, -1.0f);
    rb->setIsKinematic(true);
    // A copy taken at the moment of the switch. The comparison after 20 steps is exact, since a
    // held body must not move at all, and the speed it had while falling must be gone.
    const Vector3 held = ball->transform().position();
    steps(20);
    EXPECT_EQ(ball->transform().position(), held);
    EXPECT_EQ(rb->velocity(), Vector3(0.0f));
    rb->setIsKinematic(false);
    steps(100);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
}

// A ragdoll bone animated into something solid touches it without effect while it is
// kinematic; the moment it goes limp it is pushed out and reports the collision.
TEST_F(PhysicsScene, KinematicBodyInsideASolidIsPushedOutOnceItIsSimulated) {
    for (const bool otherIsKinematicBody : {true, false}) {
        SCOPED_TRACE(otherIsKinematicBody ? "inside a kinematic body" : "inside a static collider");
        // Each case gets a world of its own, so no log or body carries over, and there is no floor
        // to touch.
        World local;
        GameObject* post = local.createGameObject("post");
        post->transform().setPosition({0, 1, 0});
        post->addComponent<BoxCollider>()->setSize({1, 2, 1});
        if (otherIsKinematicBody) post->addComponent<Rigidbody>()->setIsKinematic(true);
        GameObject* bone = local.createGameObject("bone");
        // The post reaches to x = 0.5 and the bone's sphere spans 0.2 to 0.6, so they overlap from
        // the first frame.
        bone->transform().setPosition({0.4f, 1, 0});
        bone->addComponent<SphereCollider>()->setRadius(0.2f);
        auto* rb = bone->addComponent<Rigidbody>();
        rb->setIsKinematic(true);
        // With gravity off, the push out of the post is what moves the bone, and its height should
        // stay near 1.
        rb->setUseGravity(false);
        auto* boneLog = bone->addComponent<CollisionLog>();
        auto* postLog = post->addComponent<CollisionLog>();
        for (int i = 0; i < 10; ++i) local.runFrame(kStep);
        // Ten frames of overlap must log nothing while the bone is kinematic. Otherwise the single
        // entry expected after the switch would prove nothing.
        EXPECT_TRUE(boneLog->collisions.empty());
        EXPECT_FLOAT_EQ(bone->transform().position().x, 0.4f);

        rb->setIsKinematic(false);
        local.runFrame(kStep);
        ASSERT_EQ(boneLog->collisions.size(), 1u);
        EXPECT_EQ(boneLog->collisions[0].gameObject, post);
        ASSERT_EQ(postLog->collisions.size(), 1u);
        EXPECT_EQ(postLog->collisions[0].gameObject, bone);
        for (int i = 0; i < 50; ++i) local.runFrame(kStep);
        // Out through the nearest face (+x), clear of the post apart from Bullet's slop.
        EXPECT_GT(bone->transform().position().x, 0.65f);
        EXPECT_NEAR(bone->transform().position().y, 1.0f, 0.05f);
    }
}

// Gravity is off, so the velocities come from the explosion alone. The three near bodies should
// get a push that shrinks linearly with distance, and the fourth none.
TEST_F(PhysicsScene, ExplosionPushesBodiesAwayAndFallsOffWithDistance) {
    physics->setGravity({0, 0, 0});
    struct Placed {
        Rigidbody* body;
        Vector3 at;
    };
    std::vector<Placed> bodies;
    // The order matters: the loop below checks the first three, and index 3 is the one out of
    // reach, its near side being 11.5 away against a reach of 10.
    for (const Vector3 at : {Vector3(2, 0, 0), Vector3(-3, 0, 0), Vector3(0, 0, 4), Vector3(0, 0, -12)}) {
        SphereCollider* s = sphere("crate", at, 0.5f);
        bodies.push_back({body(s, 2.0f), at});
    }
    for (auto& b : bodies) b.body->addExplosionForce(20.0f, {0, 0, 0}, 10.0f, 0.0f, ForceMode::Impulse);
    steps(1);
    for (size_t i = 0; i < 3; ++i) {
        const Vector3 v = bodies[i].body->velocity();
        EXPECT_GT(glm::dot(v, glm::normalize(bodies[i].at)), 0.5f) << i;
        // Strength 20 at distance d - 0.5 of reach 10, mass 2.
        const float d = glm::length(bodies[i].at) - 0.5f;
        // Distance is taken to the near side of the sphere. For the body at 2 that is 1.5, so the
        // speed is 20 * 0.85 / 2 = 8.5; for the one at 4 it is 6.5.
        EXPECT_NEAR(glm::length(v), 20.0f * (1.0f - d / 10.0f) / 2.0f, 0.05f) << i;
    }
    EXPECT_EQ(bodies[3].body->velocity(), Vector3(0.0f));  // out of reach
    // The upward modifier lifts: the push acts as if from below the centre.
    SphereCollider* s = sphere("barrel", {0, 0, 20}, 0.5f);
    Rigidbody* lifted = body(s);
    // The source is 2 behind the barrel. Taken as 3 lower, it pushes along (0, 3, 2), more upwards
    // than away; the check asks for just half as much up as away.
    lifted->addExplosionForce(10.0f, {0, 0, 18}, 5.0f, 3.0f, ForceMode::Impulse);
    steps(1);
    EXPECT_GT(lifted->velocity().y, 0.5f * lifted->velocity().z);
    EXPECT_GT(lifted->velocity().z, 0.0f);
}

// Takes the force modes one after another on a single 2 kg body, with gravity off. Velocity
// carries over between stages, so each one reads a fresh axis or resets the velocity first.
TEST_F(PhysicsScene, ForcesImpulsesAndConstraints) {
    physics->setGravity({0, 0, 0});
    SphereCollider* s = sphere("puck", {0, 0, 0}, 0.5f);
    Rigidbody* rb = body(s, 2.0f);
    rb->addForce({4, 0, 0}, ForceMode::Impulse);
    steps(1);
    // An impulse is divided by the mass: 4 / 2 = 2.
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
    rb->addForce({0, 0, 10}, ForceMode::Force);  // acts over one step
    steps(1);
    // A force is also scaled by the length of the step. It is read on z because x still holds the
    // 2 from before.
    EXPECT_NEAR(rb->velocity().z, 10.0f / 2.0f * kStep, 1e-4f);
    rb->setVelocity({0, 0, 0});
    s->transform().setRotation(math::euler(0, 90, 0));  // own +z is world +x
    rb->addRelativeForce({0, 0, 3}, ForceMode::VelocityChange);
    steps(1);
    // A velocity change ignores the mass, so the 3 arrives whole, turned from the body's z to the
    // world's x.
    EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-3f);
    rb->setConstraints(FreezePositionX | FreezeRotation);
    // Gives the frozen axis a speed to lose and the free one a speed to keep. The torque does the
    // same job for the frozen rotation.
    rb->setVelocity({5, 5, 0});
    rb->addTorque({0, 10, 0}, ForceMode::Impulse);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(rb->velocity().y, 5.0f, 1e-4f);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-5f);
}

// The ball starts touching the floor, so it can come to rest and fall asleep by itself. The later
// calls are checked without a step between them: waking, sleeping and the waking effect of a force
// must show at once.
TEST_F(PhysicsScene, BodiesSleepAndWake) {
    floor();
    SphereCollider* s = sphere("ball", {0, 0.5f, 0}, 0.5f);
    Rigidbody* rb = body(s);
    steps(200);
    EXPECT_TRUE(rb->isSleeping());
    rb->wakeUp();
    EXPECT_FALSE(rb->isSleeping());
    rb->sleep();
    EXPECT_TRUE(rb->isSleeping());
    rb->addForce({0, 5, 0}, ForceMode::Impulse);
    EXPECT_FALSE(rb->isSleeping());
}

// There is no floor here. The exact check shows no drift at all without gravity; at 0.02 s a step,
// 20 steps with it bring the balloon about 0.8 m down, past the limit of 4.5.
TEST_F(PhysicsScene, GravityCanBeSwitchedOffPerBody) {
    SphereCollider* s = sphere("balloon", {0, 5, 0}, 0.5f);
    Rigidbody* rb = body(s);
    rb->setUseGravity(false);
    steps(20);
    EXPECT_FLOAT_EQ(s->transform().position().y, 5.0f);
    rb->setUseGravity(true);
    steps(20);
    EXPECT_LT(s->transform().position().y, 4.5f);
}

// The joint sits on the held ball and names the kinematic hook as its other end. Nothing else
// supports the ball, so staying near 4 is the joint's work, and falling after its removal shows
// the link is really gone.
TEST_F(PhysicsScene, FixedJointHoldsTheConnectedBodyAndIsReleasedByDestroyingIt) {
    SphereCollider* anchorBall = sphere("hook", {0, 5, 0}, 0.2f);
    body(anchorBall, 1.0f, true);
    SphereCollider* held = sphere("held", {0, 4, 0}, 0.2f);
    Rigidbody* heldBody = body(held);
    auto* joint = held->gameObject().addComponent<FixedJoint>();
    joint->setConnectedBody(anchorBall->attachedRigidbody());
    steps(50);
    EXPECT_NEAR(held->transform().position().y, 4.0f, 0.05f);
    // The joint pointer must not be used after this.
    world.destroyImmediate(joint);
    steps(20);
    EXPECT_LT(held->transform().position().y, 3.5f);
    EXPECT_LT(heldBody->velocity().y, -1.0f);
}

// No connected body is set, so the door hangs on a fixed point of the world. The local anchor at
// -0.5 puts the hinge on the edge at x = 0.
TEST_F(PhysicsScene, HingeJointKeepsADoorWithinItsLimits) {
    physics->setGravity({0, 0, 0});
    // A 1 m wide door hinged at its left edge about the vertical axis.
    BoxCollider* door = box("door", {0.5f, 1, 0}, {1, 2, 0.1f});
    Rigidbody* rb = body(door, 10.0f);
    auto* hinge = door->gameObject().addComponent<HingeJoint>();
    hinge->setAnchor({-0.5f, 0, 0});
    hinge->setAxis({0, 1, 0});
    hinge->setLimits(-30.0f, 30.0f);
    hinge->setUseLimits(true);
    // Pushing at the free edge turns the door at about 9 rad/s (30 over a moment of inertia of
    // roughly 3.3), enough to reach the 30 degree stop within a few steps.
    rb->addForceAtPosition({0, 0, 30}, {1, 1, 0}, ForceMode::Impulse);
    float widest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        // The absolute value is taken because the door may bounce off one stop and swing to the
        // other.
        widest = std::max(widest, std::fabs(hinge->angle()));
        // The hinge edge stays put.
        const Vector3 edge = door->transform().transformPoint({-0.5f, 0, 0});
        ASSERT_NEAR(glm::length(edge - Vector3(0, 1, 0)), 0.0f, 0.05f) << i;
    }
    // The lower bound shows that the door did swing; the upper one lets it pass the stop by less
    // than 5 degrees.
    EXPECT_GT(widest, 20.0f);
    EXPECT_LT(widest, 35.0f);
}

// The joint has to survive the ball's weight and then give way to a pull a hundred times its limit
// of 50.
TEST_F(PhysicsScene, JointBreaksAboveItsBreakForceAndIsDestroyed) {
    SphereCollider* hook = sphere("hook", {0, 5, 0}, 0.2f);
    body(hook, 1.0f, true);
    SphereCollider* weight = sphere("weight", {0, 4, 0}, 0.2f);
    Rigidbody* rb = body(weight, 1.0f);
    auto* joint = weight->gameObject().addComponent<FixedJoint>();
    joint->setConnectedBody(hook->attachedRigidbody());
    joint->setBreakForce(50.0f);
    steps(10);  // its own weight (about 10 N) does not break it
    ASSERT_NE(weight->gameObject().getComponent<FixedJoint>(), nullptr);
    rb->addForce({0, -5000, 0});
    steps(2);
    // Looked up again by type instead of through the old pointer, since breaking destroys the
    // component.
    EXPECT_EQ(weight->gameObject().getComponent<FixedJoint>(), nullptr);
    steps(10);
    EXPECT_LT(weight->transform().position().y, 3.9f);
}

// The body is removed in the middle of the fall. The collider must stop there, take part in
// queries as one without a body, and keep its exact position.
TEST_F(PhysicsScene, RemovingTheBodyLeavesTheColliderWhereItIs) {
    floor();
    SphereCollider* arrow = sphere("arrow", {0, 3, 0}, 0.1f);
    Rigidbody* rb = body(arrow);
    steps(10);
    world.destroyImmediate(rb);
    // Read after the body is gone; the old body pointer is not used from here on.
    const Vector3 stuck = arrow->transform().position();
    steps(20);
    EXPECT_EQ(arrow->transform().position(), stuck);
    EXPECT_EQ(arrow->attachedRigidbody(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast(stuck + Vector3(0, 1, 0), {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, arrow);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(PhysicsScene, HingeLimitsAreTurnsAboutTheHingeAxis) {
    physics->setGravity({0, 0, 0});
    // A door that opens only one way: from 0 to 90 degrees about +y. A positive turn about +y
    // takes its free edge (at +x) towards -z.
    auto makeDoor = [&](const char* name, float z) {
        BoxCollider* door = box(name, {0.5f, 1, z}, {1, 2, 0.1f});
        Rigidbody* rb = body(door, 10.0f);
        auto* hinge = door->gameObject().addComponent<HingeJoint>();
        hinge->setAnchor({-0.5f, 0, 0});
        hinge->setAxis({0, 1, 0});
        hinge->setLimits(0.0f, 90.0f);
        hinge->setUseLimits(true);
        return std::make_pair(rb, hinge);
    };
    auto [opening, openingHinge] = makeDoor("opens", 0.0f);
    auto [closed, closedHinge] = makeDoor("stays shut", 5.0f);
    // Equal impulses in opposite directions at the free edges: the first turns its door into the
    // allowed range, the second presses against the stop at 0.
    opening->addForceAtPosition({0, 0, -10}, {1, 1, 0}, ForceMode::Impulse);
    closed->addForceAtPosition({0, 0, 10}, {1, 1, 5}, ForceMode::Impulse);
    // All start at 0, the closed position, so a door that does not go below it reports a lowest
    // angle of 0.
    float widestOpen = 0.0f, lowestOpen = 0.0f, lowestShut = 0.0f, highestShut = 0.0f;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        widestOpen = std::max(widestOpen, openingHinge->angle());
        lowestOpen = std::min(lowestOpen, openingHinge->angle());
        lowestShut = std::min(lowestShut, closedHinge->angle());
        highestShut = std::max(highestShut, closedHinge->angle());
    }
    // The margins let a door overshoot either stop by up to 6 degrees, while the first one must
    // still have come close to fully open.
    EXPECT_GT(widestOpen, 80.0f);
    EXPECT_LT(widestOpen, 96.0f);
    EXPECT_GT(lowestOpen, -6.0f);
    // Pushed the wrong way it stops at 0 (and may bounce back into its range).
    EXPECT_GT(lowestShut, -6.0f);
    EXPECT_LT(highestShut, 96.0f);
    // The free edge is 1 from the hinge, so its z is minus the sine of the angle: -0.5 means 30
    // degrees, and the door must end beyond that.
    const Vector3 edge = opening->transform().transformPoint({0.5f, 0, 0});
    EXPECT_LT(edge.z, -0.5f);  // it swung towards -z
}

TEST_F(PhysicsScene, ColliderTakenOffABodyStaysBehind) {
    // A limb's collider on a child of a kinematic body is carried with it until it is
    // re-parented elsewhere (a severed limb).
    GameObject* zombie = object("zombie", {0, 1, 0});
    body(zombie->addComponent<BoxCollider>(), 1.0f, true);
    GameObject* arm = world.createGameObject("arm", &zombie->transform());
    arm->transform().setLocalPosition({2, 0, 0});
    arm->addComponent<SphereCollider>()->setRadius(0.3f);
    steps(1);
    RaycastHit hit;
    // The arm sits at (2, 1, 0), straight under this ray. Its collider has no body of its own, so
    // the hit names the zombie's.
    ASSERT_TRUE(physics->raycast({2, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, zombie->getComponent<Rigidbody>());
    // Has to come before the zombie moves; a child would be carried along to z = 10 and the next
    // ray would miss it.
    arm->transform().setParent(nullptr);
    zombie->transform().setPosition({0, 1, 10});
    steps(1);
    ASSERT_TRUE(physics->raycast({2, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "arm");
    // Now that it is detached, the arm is still found at its old place, but its collider no longer
    // belongs to a body.
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_TRUE(physics->raycast({0, 5, 10}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "zombie");
}
