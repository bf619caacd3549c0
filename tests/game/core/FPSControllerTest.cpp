#include "PlayerRig.h"
#include "game/interaction/FlashlightManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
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

// Standing, walking or running, a jump is heard as far as a running step.
TEST(FPSController, AJumpIsHeardAtRunRadiusFromAnyPace) {
    struct Case {
        const char* name;
        float vertical;
        bool run;
    };
    for (const Case& c : {Case{"standing", 0.0f, false}, Case{"walking", 1.0f, false}, Case{"running", 1.0f, true}}) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        rig.input().setAxis("Vertical", c.vertical);
        rig.input().setButton("Run", c.run);
        // Not as far as the first footstep, so only the jump switches the spheres on.
        rig.frames(10);
        ASSERT_FALSE(noiseSphere(rig, "Footstep Left")->enabled());
        rig.press("Jump");
        rig.frame();
        ASSERT_TRUE(rig.controller->isJumping());
        for (const char* sphere : {"Footstep Left", "Footstep Right"}) {
            EXPECT_TRUE(noiseSphere(rig, sphere)->enabled()) << sphere;
            EXPECT_FLOAT_EQ(noiseSphere(rig, sphere)->radius(), 4.5f) << sphere;
        }
    }
}

// Stopped time (a panel open) takes no jump or crouch, nor does the frame in which time comes
// back (the press that closed the panel).
TEST(FPSController, PressesWhileTheGameIsStoppedDoNothing) {
    for (const char* button : {"Jump", "Crouch"}) {
        SCOPED_TRACE(button);
        PlayerRig rig;
        zz::Time::setTimeScale(0.0f);
        rig.frame();
        rig.press(button);
        zz::Time::setTimeScale(1.0f);
        rig.press(button);  // the frame time comes back in
        rig.frames(3);
        EXPECT_FALSE(rig.controller->isJumping());
        EXPECT_FALSE(rig.controller->jumpButtonPressed());
        EXPECT_FALSE(rig.controller->isCrouching());
        rig.press(button);  // and the next one counts
        rig.frame();
        EXPECT_TRUE(std::string(button) == "Jump" ? rig.controller->isJumping() : rig.controller->isCrouching());
    }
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
    EXPECT_NEAR(p.y, 0.95f, 0.05f);  // the capsule settles from the saved height onto the floor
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

TEST(FPSController, WithoutLookInputTheBodyAndCameraKeepTheLookEvenWhenTurnedByOtherCode) {
    PlayerRig rig;
    zz::Transform& camera = rig.child("Main Camera")->transform();
    rig.input().addMouseDelta("Mouse X", 10.0f);
    rig.input().addMouseDelta("Mouse Y", 10.0f);
    rig.frame();
    rig.frame();  // no input: the look stays where it was
    const zz::Quaternion body = rig.player->transform().localRotation();
    const zz::Quaternion head = camera.localRotation();
    rig.frames(3);
    EXPECT_EQ(rig.player->transform().localRotation(), body);
    EXPECT_EQ(camera.localRotation(), head);

    // Something else turns them between two frames: the next frame puts the look back.
    rig.player->transform().setLocalRotation(zz::math::euler(0.0f, 123.0f, 0.0f));
    camera.setLocalRotation(zz::math::euler(30.0f, 0.0f, 0.0f));
    rig.frame();
    EXPECT_NEAR(std::abs(glm::dot(rig.player->transform().localRotation(), body)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(camera.localRotation(), head)), 1.0f, 1e-5f);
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

// The stride follows the pace: a footstep every 1 / (speed x factor) seconds, the factor being
// 0.65 while running; the camera bobs with the same clock, so it is at the same height at
// every step.
TEST(FPSController, WalkingAndRunningStridesAndTheirBob) {
    struct Case {
        const char* name;
        bool run;
        float speed, factor, radius;
    };
    for (const Case& c : {Case{"walking", false, 2.0f, 1.0f, 2.0f}, Case{"running", true, 4.5f, 0.65f, 4.5f}}) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        zz::Transform& camera = rig.child("Main Camera")->transform();
        rig.input().setAxis("Vertical", 1.0f);
        rig.input().setButton("Run", c.run);
        NoiseLog log;
        std::vector<float> heightAtStep;
        float lowest = 1e9f, highest = -1e9f;
        for (int f = 0; f < 250; ++f) {
            rig.frame();
            const size_t before = log.switchedOn.size();
            log.sample(rig, f);
            if (log.switchedOn.size() > before) heightAtStep.push_back(camera.localPosition().y);
            if (f > 20) {
                lowest = std::min(lowest, camera.localPosition().y);
                highest = std::max(highest, camera.localPosition().y);
            }
        }
        ASSERT_GE(log.switchedOn.size(), 8u);
        const float interval = 1.0f / (c.speed * c.factor) / PlayerRig::kFrame;  // in frames
        const size_t n = log.switchedOn.size();
        // The mean interval over the steady steps, from the third on.
        const float mean = static_cast<float>(log.switchedOn[n - 1].frame - log.switchedOn[2].frame) / (n - 3);
        EXPECT_NEAR(mean, interval, 0.5f);
        for (const auto& e : log.switchedOn) EXPECT_FLOAT_EQ(e.radius, c.radius);
        EXPECT_GT(highest - lowest, 0.02f) << "the camera bobs";
        for (size_t i = 3; i < heightAtStep.size(); ++i)
            EXPECT_NEAR(heightAtStep[i], heightAtStep[2], 0.015f) << "step " << i << ": the bob keeps step";
    }
}

// A partly deflected stick is kept as it is (only more than a full deflection is cut back),
// and on the ground the move along the floor's plane is made whole again: the walk is as fast.
TEST(FPSController, APartlyDeflectedStickIsKeptAndTheGroundMakesTheMoveWhole) {
    for (float deflection : {0.5f, 0.3f}) {
        SCOPED_TRACE(deflection);
        PlayerRig rig;
        rig.input().setAxis("Vertical", deflection);
        rig.input().setAxis("Horizontal", deflection);
        rig.frames(20);
        EXPECT_NEAR(glm::length(rig.controller->inputVector()), deflection * std::sqrt(2.0f), 1e-5f);
        EXPECT_NEAR(rig.planarSpeed(), 2.0f, 0.05f);
        const zz::Vector3 v = rig.capsule->velocity();
        EXPECT_NEAR(v.x, v.z, 0.05f);  // still the stick's direction
    }
}

// Up a 20-degree ramp the move follows the slope: the full walking speed along it, so less of
// it over the ground (cos 20 of it), and the player climbs the ramp's rise.
TEST(FPSController, OnASlopeTheMoveFollowsTheGround) {
    PlayerRig rig(true, {0.0f, 0.92f, -6.0f});
    zz::GameObject* ramp = rig.world.createGameObject("Ramp");
    ramp->transform().setPosition({0.0f, 0.0f, 6.0f});
    ramp->transform().setRotation(zz::math::euler(-20.0f, 0.0f, 0.0f));
    ramp->addComponent<zz::BoxCollider>()->setSize({6.0f, 0.2f, 16.0f});
    rig.input().setAxis("Vertical", 1.0f);
    // Walk onto the ramp, then measure over a second on it.
    for (int f = 0; f < 400 && rig.player->transform().position().y < 1.6f; ++f) rig.frame();
    ASSERT_GE(rig.player->transform().position().y, 1.6f) << "never got onto the ramp";
    const zz::Vector3 from = rig.player->transform().position();
    rig.frames(25);
    const zz::Vector3 to = rig.player->transform().position();
    const zz::Vector3 move = rig.controller->moveDirection();
    EXPECT_NEAR(glm::length(zz::Vector2(move.x, move.z)), 2.0f * std::cos(glm::radians(20.0f)), 0.01f);
    const float over = glm::length(zz::Vector2(to.x - from.x, to.z - from.z));
    EXPECT_GT(over / 0.5f, 1.4f);
    EXPECT_NEAR((to.y - from.y) / over, std::tan(glm::radians(20.0f)), 0.05f);
    EXPECT_TRUE(rig.capsule->isGrounded());
}

TEST(FPSController, TheFlashlightStartsOffAndNeedsItsManagerToToggle) {
    PlayerRig rig;
    zz::GameObject* light = rig.child("Main Camera/Flashlight");
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->activeSelf());
    // The manager is found by its type name and told through its field list.
    auto* manager = rig.player->getComponent<game::FlashlightManager>();
    ASSERT_NE(manager, nullptr);
    rig.press("Flashlight");
    EXPECT_TRUE(light->activeSelf());
    EXPECT_TRUE(manager->usingFlashlight);
    rig.frame();  // the button is seen up again
    rig.press("Flashlight");
    EXPECT_FALSE(light->activeSelf());
    EXPECT_FALSE(manager->usingFlashlight);
    rig.world.destroyImmediate(manager);
    rig.frame();
    rig.press("Flashlight");  // no manager on the player: nothing happens
    EXPECT_FALSE(light->activeSelf());
}
