#include "PlayerRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using game::PlayerMoveStatus;
using playertest::PlayerRig;

namespace {

zz::SphereCollider* noiseSphere(PlayerRig& rig, const char* name) {
    return rig.child(name)->getComponent<zz::SphereCollider>();
}

// The moments, in frames, at which each footstep sphere is switched on, and its radius then.
struct NoiseLog {
    struct Entry {
        int frame;
        int source;
        float radius;
    };
    std::vector<Entry> switchedOn;
    bool wasOn[2] = {false, false};

    void sample(PlayerRig& rig, int frame) {
        const char* names[2] = {"Footstep Left", "Footstep Right"};
        for (int i = 0; i < 2; ++i) {
            zz::SphereCollider* s = noiseSphere(rig, names[i]);
            if (s->enabled() && !wasOn[i]) switchedOn.push_back({frame, i, s->radius()});
            wasOn[i] = s->enabled();
        }
    }
};

}  // namespace

TEST(FPSController, StartsStandingStillWithTheSpheresOff) {
    PlayerRig rig;
    EXPECT_EQ(rig.controller->movementStatus(), PlayerMoveStatus::NotMoving);
    EXPECT_FALSE(noiseSphere(rig, "Footstep Left")->enabled());
    EXPECT_FALSE(noiseSphere(rig, "Footstep Right")->enabled());
    EXPECT_FLOAT_EQ(rig.controller->walkSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(rig.controller->runSpeed(), 4.5f);
}

TEST(FPSController, DiagonalInputIsNoFasterThanStraight) {
    PlayerRig rig;
    rig.input().setAxis("Horizontal", 1.0f);
    rig.input().setAxis("Vertical", 1.0f);
    rig.frames(20);
    EXPECT_NEAR(glm::length(rig.controller->inputVector()), 1.0f, 1e-5f);
    EXPECT_NEAR(rig.planarSpeed(), 2.0f, 0.05f);
    EXPECT_EQ(rig.controller->movementStatus(), PlayerMoveStatus::Walking);
    // Forward and right in equal parts.
    const zz::Vector3 v = rig.capsule->velocity();
    EXPECT_NEAR(v.x, v.z, 0.05f);
}

TEST(FPSController, RunningAndCrouchingSpeeds) {
    PlayerRig rig;
    rig.input().setAxis("Vertical", 1.0f);
    rig.input().setButton("Run", true);
    rig.frames(20);
    EXPECT_NEAR(rig.planarSpeed(), 4.5f, 0.05f);
    EXPECT_EQ(rig.controller->movementStatus(), PlayerMoveStatus::Running);

    rig.press("Crouch");
    rig.frames(20);
    EXPECT_TRUE(rig.controller->isCrouching());
    EXPECT_NEAR(rig.capsule->height(), 0.9f, 1e-5f);
    EXPECT_NEAR(rig.planarSpeed(), 1.0f, 0.05f);  // crouching overrides running
    EXPECT_EQ(rig.controller->movementStatus(), PlayerMoveStatus::Crouching);

    rig.press("Crouch");
    EXPECT_NEAR(rig.capsule->height(), 1.8f, 1e-5f);
}

TEST(FPSController, JumpWhileCrouchedIsIgnoredAndNotRemembered) {
    PlayerRig rig;
    rig.press("Crouch");
    ASSERT_TRUE(rig.controller->isCrouching());
    rig.press("Jump");
    EXPECT_FALSE(rig.controller->jumpButtonPressed());
    rig.frames(5);
    EXPECT_TRUE(rig.capsule->isGrounded());

    rig.press("Crouch");  // standing again: the earlier press must not fire now
    rig.frames(10);
    EXPECT_TRUE(rig.capsule->isGrounded());
    EXPECT_FALSE(rig.controller->isJumping());
    EXPECT_FALSE(noiseSphere(rig, "Footstep Left")->enabled());
}

TEST(FPSController, WalkingMakesAFootstepEveryHalfSecondAlternatingWithTwoUnitSpheres) {
    PlayerRig rig;
    rig.input().setAxis("Vertical", 1.0f);
    NoiseLog log;
    for (int f = 0; f < 200; ++f) {  // four seconds
        rig.frame();
        log.sample(rig, f);
    }
    ASSERT_GE(log.switchedOn.size(), 7u);
    for (size_t i = 1; i < log.switchedOn.size(); ++i) {
        EXPECT_NE(log.switchedOn[i].source, log.switchedOn[i - 1].source) << "step " << i;
        // After the first stride, one step every 0.5 s = 25 frames (one frame of slack for
        // the speed building up).
        if (i >= 2) {
            EXPECT_NEAR(log.switchedOn[i].frame - log.switchedOn[i - 1].frame, 25, 1) << "step " << i;
        }
    }
    for (const auto& e : log.switchedOn) EXPECT_FLOAT_EQ(e.radius, 2.0f);

    // Each sphere stays on for half a second.
    rig.input().setAxis("Vertical", 0.0f);
    rig.frames(30);
    EXPECT_FALSE(noiseSphere(rig, "Footstep Left")->enabled());
    EXPECT_FALSE(noiseSphere(rig, "Footstep Right")->enabled());
}

TEST(FPSController, CrouchedStepsAreSilent) {
    PlayerRig rig;
    rig.press("Crouch");
    rig.input().setAxis("Vertical", 1.0f);
    NoiseLog log;
    for (int f = 0; f < 150; ++f) {
        rig.frame();
        log.sample(rig, f);
    }
    EXPECT_TRUE(log.switchedOn.empty());
}

TEST(FPSController, AJumpSwitchesOnBothSpheresAtRunRadiusAndLandsForOneFrame) {
    PlayerRig rig;
    rig.press("Jump");
    // The press is performed by the next grounded physics step: both spheres at 4.5 units.
    rig.frame();
    EXPECT_TRUE(rig.controller->isJumping());
    EXPECT_TRUE(noiseSphere(rig, "Footstep Left")->enabled());
    EXPECT_TRUE(noiseSphere(rig, "Footstep Right")->enabled());
    EXPECT_FLOAT_EQ(noiseSphere(rig, "Footstep Left")->radius(), 4.5f);
    EXPECT_FLOAT_EQ(noiseSphere(rig, "Footstep Right")->radius(), 4.5f);

    std::vector<PlayerMoveStatus> statuses;
    int onFrames = 0;
    for (int f = 0; f < 150 && statuses.size() < 3; ++f) {
        rig.frame();
        if (noiseSphere(rig, "Footstep Left")->enabled()) ++onFrames;
        PlayerMoveStatus s = rig.controller->movementStatus();
        if (statuses.empty() || statuses.back() != s) statuses.push_back(s);
    }
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], PlayerMoveStatus::NotGrounded);
    EXPECT_EQ(statuses[1], PlayerMoveStatus::Landing);
    EXPECT_EQ(statuses[2], PlayerMoveStatus::NotMoving);
    EXPECT_NEAR(onFrames, 24, 1);  // about half a second on, counting from take-off
    EXPECT_FALSE(rig.controller->isJumping());
}

TEST(FPSController, LandingLastsExactlyOneFrame) {
    PlayerRig rig;
    rig.press("Jump");
    int landingFrames = 0;
    for (int f = 0; f < 150; ++f) {
        rig.frame();
        if (rig.controller->movementStatus() == PlayerMoveStatus::Landing) ++landingFrames;
    }
    EXPECT_EQ(landingFrames, 1);
}

TEST(FPSController, TakeOffSpeedAndGravity) {
    PlayerRig rig;
    rig.press("Jump");
    rig.frame();
    EXPECT_NEAR(rig.capsule->velocity().y, 7.5f, 0.01f);
    rig.frame();
    // Airborne: 9.81 x 2.5 per second taken off the vertical speed each step.
    EXPECT_NEAR(rig.controller->moveDirection().y, 7.5f - 9.81f * 2.5f * 0.02f, 1e-3f);
}

TEST(FPSController, ASavedCheckpointOverridesTheScenePosition) {
    PlayerRig rig(true, {0.0f, 0.92f, 0.0f}, [] {
        zz::PlayerPrefs::setFloat("Player X", 5.0f);
        zz::PlayerPrefs::setFloat("Player Y", 0.95f);
        zz::PlayerPrefs::setFloat("Player Z", -7.0f);
    });
    const zz::Vector3 p = rig.player->transform().position();
    EXPECT_NEAR(p.x, 5.0f, 0.01f);
    EXPECT_NEAR(p.z, -7.0f, 0.01f);
}

TEST(FPSController, AnIncompleteCheckpointIsIgnored) {
    PlayerRig rig(true, {1.0f, 0.92f, 2.0f}, [] {
        zz::PlayerPrefs::setFloat("Player X", 5.0f);
        zz::PlayerPrefs::setFloat("Player Z", -7.0f);
    });
    const zz::Vector3 p = rig.player->transform().position();
    EXPECT_NEAR(p.x, 1.0f, 0.01f);
    EXPECT_NEAR(p.z, 2.0f, 0.01f);
}

TEST(FPSController, AStoredCoordinateThatIsNotAFiniteNumberIsNoCheckpoint) {
    for (float bad : {-zz::math::kInfinity, zz::math::kInfinity, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        PlayerRig rig(true, {1.0f, 0.92f, 2.0f}, [bad] {
            zz::PlayerPrefs::setFloat("Player X", bad);
            zz::PlayerPrefs::setFloat("Player Y", 0.95f);
            zz::PlayerPrefs::setFloat("Player Z", -7.0f);
        });
        const zz::Vector3 p = rig.player->transform().position();
        EXPECT_NEAR(p.x, 1.0f, 0.01f);
        EXPECT_NEAR(p.z, 2.0f, 0.01f);
    }
}

TEST(FPSController, LookTurnsBodyAndCameraButNotWhilePaused) {
    PlayerRig rig;
    zz::Transform& camera = rig.child("Main Camera")->transform();
    rig.input().addMouseDelta("Mouse X", 10.0f);  // after the bindings' scale, some degrees
    rig.frame();
    const float yaw = rig.player->transform().eulerAngles().y;
    EXPECT_GT(yaw, 0.0f);

    rig.input().addMouseDelta("Mouse Y", 10.0f);
    rig.frame();
    const float pitch = camera.localEulerAngles().x;
    EXPECT_GT(pitch, 180.0f);  // looking up: a negative pitch reads back above 180

    EXPECT_TRUE(zz::Cursor::locked());

    zz::Time::setTimeScale(0.0f);
    rig.input().addMouseDelta("Mouse X", 10.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.player->transform().eulerAngles().y, yaw);
    // A stopped game frees the pointer for the HUD's panels.
    EXPECT_FALSE(zz::Cursor::locked());
    EXPECT_TRUE(zz::Cursor::visible());
    zz::Time::setTimeScale(1.0f);
    rig.frame();
    EXPECT_TRUE(zz::Cursor::locked());
}

TEST(FPSController, PitchIsClampedToStraightUp) {
    PlayerRig rig;
    zz::Transform& camera = rig.child("Main Camera")->transform();
    for (int i = 0; i < 40; ++i) {
        rig.input().addMouseDelta("Mouse Y", 200.0f);
        rig.frame();
    }
    // -90 degrees reads back as 270.
    EXPECT_NEAR(camera.localEulerAngles().x, 270.0f, 0.5f);
}

TEST(FPSController, HeadBobMovesTheCameraOnlyWhileMoving) {
    PlayerRig rig;
    zz::Transform& camera = rig.child("Main Camera")->transform();
    const zz::Vector3 rest = camera.localPosition();
    rig.input().setAxis("Vertical", 1.0f);
    rig.frames(12);
    EXPECT_GT(glm::length(camera.localPosition() - rest), 1e-4f);
    rig.input().setAxis("Vertical", 0.0f);
    rig.frames(10);
    EXPECT_FLOAT_EQ(camera.localPosition().y, rest.y);
}

namespace {
// The interaction components' flashlight manager, as far as the controller knows it: found by
// type name, its "usingFlashlight" field written through the field list.
class FlashlightManager : public zz::Behaviour {
    ZZ_COMPONENT(FlashlightManager, zz::Behaviour)
    bool usingFlashlight = false;
};
}  // namespace
ZZ_DEFINE_COMPONENT(FlashlightManager) { type.field("usingFlashlight", &FlashlightManager::usingFlashlight); }

TEST(FPSController, TheFlashlightStartsOffAndNeedsItsManagerToToggle) {
    PlayerRig rig;
    zz::GameObject* light = rig.child("Main Camera/Flashlight");
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->activeSelf());
    rig.press("Flashlight");  // no manager on the player: nothing happens
    EXPECT_FALSE(light->activeSelf());

    auto* manager = rig.player->addComponent<FlashlightManager>();
    rig.frame();  // the button is seen up again
    rig.press("Flashlight");
    EXPECT_TRUE(light->activeSelf());
    EXPECT_TRUE(manager->usingFlashlight);
    rig.frame();
    rig.press("Flashlight");
    EXPECT_FALSE(light->activeSelf());
    EXPECT_FALSE(manager->usingFlashlight);
}
