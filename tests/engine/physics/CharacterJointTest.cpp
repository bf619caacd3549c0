#include "PhysicsTestScene.h"
#include "engine/physics/CharacterJoint.h"
#include <cmath>

using namespace zz;
using namespace zz::phystest;

namespace {

// A bone hanging from a fixed hook at the origin, its twist axis pointing down along it,
// swinging about x (the swing axis) at most 20 degrees and about z at most 60, twisting
// between -10 and +60 degrees.
class HangingBone : public PhysicsScene {
protected:
    void SetUp() override {
        physics->setGravity({0, 0, 0});
        SphereCollider* hook = sphere("hook", {0, 0.2f, 0}, 0.1f);
        body(hook, 1.0f, true);
        GameObject* bone = object("bone", {0, -0.5f, 0});
        auto* capsule = bone->addComponent<CapsuleCollider>();
        capsule->setRadius(0.1f);
        capsule->setHeight(0.8f);
        rb = bone->addComponent<Rigidbody>();
        rb->setAngularDrag(0.0f);
        joint = bone->addComponent<CharacterJoint>();
        joint->setAnchor({0, 0.5f, 0});
        joint->setAxis({0, -1, 0});
        joint->setSwingAxis({1, 0, 0});
        joint->setSwingLimits(20.0f, 60.0f);
        joint->setTwistLimits(-10.0f, 60.0f);
        joint->setConnectedBody(hook->attachedRigidbody());
        steps(1);
    }
    // The widest angle the bone reaches from hanging straight down, in degrees, measured in
    // the plane of `across`.
    float widestSwing(const Vector3& across) {
        float widest = 0.0f;
        for (int i = 0; i < 60; ++i) {
            steps(1);
            const Vector3 down = rb->transform().transformDirection({0, -1, 0});
            widest = std::max(widest, std::atan2(std::fabs(glm::dot(down, across)), -down.y) * math::kRadToDeg);
        }
        return widest;
    }
    // The widest twist, in degrees, signed as a turn about the twist axis (which points down:
    // a positive turn takes the bone's +z towards -x).
    float widestTwist(float sign) {
        float widest = 0.0f;
        for (int i = 0; i < 60; ++i) {
            steps(1);
            const Vector3 z = rb->transform().transformDirection({0, 0, 1});
            widest = std::max(widest, -sign * std::atan2(z.x, z.z) * math::kRadToDeg);
        }
        return widest;
    }

    Rigidbody* rb = nullptr;
    CharacterJoint* joint = nullptr;
};

}  // namespace

TEST_F(HangingBone, SwingAboutTheSwingAxisStopsAtSwing1) {
    rb->addForceAtPosition({0, 0, 3}, {0, -0.9f, 0}, ForceMode::Impulse);  // swings towards +z, about x
    const float widest = widestSwing({0, 0, 1});
    EXPECT_GT(widest, 15.0f);
    EXPECT_LT(widest, 26.0f);
}

TEST_F(HangingBone, SwingAboutTheThirdAxisStopsAtSwing2) {
    rb->addForceAtPosition({1.5f, 0, 0}, {0, -0.9f, 0}, ForceMode::Impulse);  // swings towards +x, about z
    const float widest = widestSwing({1, 0, 0});
    EXPECT_GT(widest, 50.0f);
    EXPECT_LT(widest, 68.0f);
}

TEST_F(HangingBone, TwistStaysBetweenItsLowAndHighLimits) {
    rb->addTorque({0, -0.02f, 0}, ForceMode::Impulse);  // about the twist axis
    const float high = widestTwist(1.0f);
    EXPECT_GT(high, 50.0f);
    EXPECT_LT(high, 68.0f);
}

TEST_F(HangingBone, TwistTheOtherWayStopsAtTheLowLimit) {
    rb->addTorque({0, 0.02f, 0}, ForceMode::Impulse);
    const float low = widestTwist(-1.0f);
    EXPECT_GT(low, 5.0f);
    EXPECT_LT(low, 16.0f);
}

TEST_F(HangingBone, ConnectedBodyCanBeChangedAtRunTime) {
    // Hand the bone over to a second hook where it is now, then carry that hook away.
    SphereCollider* other = sphere("other hook", {0, 0.2f, 0}, 0.1f);
    Rigidbody* otherBody = body(other, 1.0f, true);
    joint->setConnectedBody(otherBody);
    steps(1);
    for (int i = 1; i <= 50; ++i) {
        other->transform().setPosition({0.02f * static_cast<float>(i), 0.2f, 0});
        steps(1);
    }
    steps(50);
    const Vector3 top = rb->transform().transformPoint(joint->anchor());
    EXPECT_NEAR(top.x, 1.0f, 0.05f);
    EXPECT_NEAR(top.y, 0.0f, 0.05f);
}
