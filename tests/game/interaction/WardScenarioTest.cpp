// The Ward played through the input layer only: the rig turns the view with "Mouse X" and
// "Mouse Y", walks with "Vertical" and uses with "Hand", as a player with a pad would, and the
// tests read what the level's objects and HUD lines then say.
#include "app/runner/Runner.h"
#include "app/runner/RunnerOptions.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/ai/AIStateMachine.h"
#include "game/interaction/DynamicObject.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/FlashlightManager.h"
#include "game/interaction/KeyManager.h"
#include "game/interaction/RaycastController.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zz::Vector3;

// Wraps an angle into the range from -180 up to, but not including, 180, so the difference of two
// headings comes out as the shorter turn. 350 becomes fmod(530, 360) = 170 and then -10; exactly
// 180 comes back as -180.
float signedAngle(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    // std::fmod keeps the sign of its dividend, so a negative sum has to be lifted by a full turn
    // first. For -190 the remainder is -10, lifted to 350, which gives 170; without the lift it
    // would stay -190.
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

// Owns one world with the Ward loaded in it. Time moves only when frame() is called, 0.02 s a
// step, so a test sets input, runs frames and then reads the result.
struct WardRig {
    static constexpr float kFrame = 0.02f;

    // The order matters: the directory is made before the preferences are opened inside it, and
    // the output, time scale and cache directory are set before the level loads. The time scale is
    // set by a static call, so it is put to 1 here whatever ran earlier in the process.
    WardRig() {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        fs::create_directories(dir);
        zz::PlayerPrefs::open((dir / "prefs.json").string());
        world.makeCurrent();
        zz::Time::setTimeScale(1.0f);
        world.system<zz::NavigationSystem>().setCacheDirectory({});
        world.system<zz::SceneManager>().loadNow("Ward");
        // Both lookups need the loaded scene, and the camera's result is dereferenced at once, so
        // the level must hold a "Main Camera".
        player = world.find("Player");
        camera = &world.find("Main Camera")->transform();
        frames(10);
    }
    // This body runs before the members are destroyed, so the directory goes while the world still
    // exists. The error_code overload reports a failed removal without throwing out of the
    // destructor.
    ~WardRig() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    zz::ScriptedInput& input() { return world.system<zz::Input>().script(); }
    void frame() { world.runFrame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Down for one frame and up for the next, so a press costs two frames and the button is
    // released again before a following press of it.
    void press(const std::string& button) {
        input().setButton(button, true);
        frame();
        input().setButton(button, false);
        frame();
    }
    Vector3 eyes() const { return camera->position(); }
    float yaw() const { return zz::math::eulerAngles(player->transform().rotation()).y; }
    // Turning is read from the player's body but tilting from the camera's own local rotation.
    // Positive means looking down; a reading of 350 becomes -10, ten degrees up.
    float pitch() const { return signedAngle(zz::math::eulerAngles(camera->localRotation()).x); }

    // Turns the view onto a point, a few degrees a frame, through the look axes.
    void lookAt(const Vector3& point, int turnFrames = 25) {
        // The error is measured again on each pass, so the view homes in on the point. With the
        // axis limited to 6, or twelve degrees a frame, 25 frames can cover 300 degrees, more than
        // the half turn that is ever needed.
        for (int i = 0; i < turnFrames; ++i) {
            const Vector3 d = point - eyes();
            // Headings count from +Z towards +X, hence x before z: a point straight along +X gives
            // 90.
            const float wantYaw = glm::degrees(std::atan2(d.x, d.z));
            // The sign is turned because pitch grows downwards: a point one metre below and one
            // metre ahead wants +45.
            const float wantPitch = -glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
            const float yawError = signedAngle(wantYaw - yaw());
            const float pitchError = wantPitch - pitch();
            // The look turns two degrees per unit of axis.
            input().setAxis("Mouse X", std::clamp(yawError * 0.5f, -6.0f, 6.0f));
            // A positive "Mouse Y" raises the view and so lowers the pitch, hence the minus: 8
            // degrees too high gives an axis of -4.
            input().setAxis("Mouse Y", std::clamp(-pitchError * 0.5f, -6.0f, 6.0f));
            frame();
        }
        // One more frame runs with both axes at zero, so the press that usually follows starts
        // with no turn asked for.
        input().setAxis("Mouse X", 0.0f);
        input().setAxis("Mouse Y", 0.0f);
        frame();
    }
    // Walks to a point on the floor, steering with the look; false if it never got there.
    bool walkTo(float x, float z, float within = 0.3f, int maxFrames = 1500) {
        // Heads straight for the point and knows nothing of walls. A blocked way uses up
        // maxFrames, 30 s by default, and ends in false.
        for (int i = 0; i < maxFrames; ++i) {
            const Vector3 at = player->transform().position();
            const float dx = x - at.x, dz = z - at.z;
            // Only the distance across the floor counts, not height. The test comes before the
            // steering, so a player already there takes no step; the ten frames after it let the
            // walk die down.
            if (std::hypot(dx, dz) < within) {
                input().setAxis("Vertical", 0.0f);
                input().setAxis("Mouse X", 0.0f);
                frames(10);
                return true;
            }
            const float yawError = signedAngle(glm::degrees(std::atan2(dx, dz)) - yaw());
            input().setAxis("Mouse X", std::clamp(yawError * 0.5f, -6.0f, 6.0f));
            // Walks only when facing within 20 degrees of the target and otherwise turns on the
            // spot, so a point behind does not lead the player off in a curve. From 90 degrees
            // off, at twelve a frame, the walk starts after six frames, at 18.
            input().setAxis("Vertical", std::abs(yawError) < 20.0f ? 1.0f : 0.0f);
            frame();
        }
        input().setAxis("Vertical", 0.0f);
        input().setAxis("Mouse X", 0.0f);
        return false;
    }
    std::string line(const char* name) const {
        zz::GameObject* o = world.find(name);
        auto* text = o ? o->getComponentInChildren<zz::Text>(true) : nullptr;
        return text ? text->text() : std::string("<none>");
    }
    template <class T>
    T* component(const char* object) const {
        // Null when the object or the component is missing, so a test that dereferences the result
        // at once relies on the level holding both.
        zz::GameObject* o = world.find(object);
        return o ? o->getComponentInChildren<T>(true) : nullptr;
    }
    // Lists the machine's state switches with their times and reasons, for the message of a failed
    // check; empty if there is no such machine.
    std::string history(const char* name) const {
        std::string out;
        if (auto* machine = component<game::AIStateMachine>(name))
            for (const game::AIStateSwitch& s : machine->stateSwitches())
                out += std::to_string(s.time) + " s: " + s.reason + "\n";
        return out;
    }
    // None also stands for a missing zombie. A check that the state is not Idle therefore proves
    // something only after an earlier check that it was Idle.
    game::AIStateType zombieState(const char* name) const {
        auto* machine = component<game::AIStateMachine>(name);
        return machine ? machine->currentStateType() : game::AIStateType::None;
    }

    // The process id keeps test processes running side by side apart. Rigs within one process
    // share the path, so they must live one after the other.
    fs::path dir = fs::temp_directory_path() / ("zz_ward_" + std::to_string(::getpid()));
    zz::World world;
    // Not owned: both point into the world's loaded level.
    zz::GameObject* player = nullptr;
    zz::Transform* camera = nullptr;
};

TEST(WardScenario, FlashlightBatteryAndKeyThenTheLockedWardOpensAndItsZombieHearsIt) {
    WardRig rig;
    auto* flashlight = rig.player->getComponent<game::FlashlightManager>();
    auto* keys = rig.player->getComponent<game::KeyManager>();

    rig.lookAt({-9.0f, 1.07f, -1.0f});
    rig.press("Hand");
    EXPECT_TRUE(flashlight->hasFlashlight);
    EXPECT_EQ(rig.world.find("Flashlight Pickup"), nullptr);
    EXPECT_EQ(rig.line("Interact Text"), "Flashlight. F switches it on, B changes the battery.");
    // The beam stays off: it reaches through walls, and the zombie behind them is to hear the door.

    ASSERT_TRUE(rig.walkTo(-3.2f, -0.4f));
    rig.lookAt({-2.5f, 0.84f, -1.2f});
    rig.press("Hand");
    EXPECT_FLOAT_EQ(flashlight->battery_quantity, 1.0f);
    EXPECT_EQ(rig.line("Interact Text"), "Picked up a battery.");

    ASSERT_TRUE(rig.walkTo(-0.4f, 0.3f));
    rig.lookAt({0.5f, 1.04f, 1.0f});
    rig.press("Hand");
    EXPECT_EQ(keys->Keys, 1);
    EXPECT_EQ(rig.line("key_picked"), "Picked up a key.");
    // Picking up the key has already freed the door before anyone touches it, while wasLocked
    // still tells that it began locked.
    auto* wardA = rig.component<game::DynamicObject>("Ward A Door");
    ASSERT_NE(wardA, nullptr);
    EXPECT_TRUE(wardA->Free);
    EXPECT_TRUE(wardA->wasLocked);

    ASSERT_TRUE(rig.walkTo(-5.6f, 0.2f));
    // The starting point for the check after the door: neither the walking nor the pick-ups have
    // roused the zombie, so a later change can be put down to the door.
    EXPECT_EQ(rig.zombieState("Zombie Listener"), game::AIStateType::Idle) << rig.history("Zombie Listener");
    rig.lookAt({-5.6f, 1.2f, 1.5f});
    rig.press("Hand");
    EXPECT_TRUE(wardA->doorOpen);
    EXPECT_EQ(keys->Keys, 0) << "the key is used up by the door it opened";
    rig.frames(50);
    EXPECT_NE(rig.zombieState("Zombie Listener"), game::AIStateType::Idle) << "it heard the door";
    rig.press("Flashlight");
    EXPECT_TRUE(flashlight->usingFlashlight);
}

TEST(WardScenario, TheExitIsJammedAndTheLiftWantsItsCard) {
    WardRig rig;
    // No walk comes first: the exit door is within reach from where the level puts the player.
    rig.lookAt({-12.0f, 1.2f, -0.2f});
    rig.press("Hand");
    EXPECT_EQ(rig.line("t_door"), "It is jammed. It will not move.");
    EXPECT_FALSE(rig.component<game::DynamicObject>("Exit Door")->doorOpen);

    ASSERT_TRUE(rig.walkTo(11.2f, 0.6f));
    rig.lookAt({12.1f, 1.2f, 1.38f});
    rig.press("Hand");
    EXPECT_EQ(rig.line("Interact Text"), "Need Elevator Card. Go to find it!");
    EXPECT_EQ(rig.component<game::Elevator>("Lift Car")->CurrentFloor(), 0);
}

TEST(WardScenario, WithTheCardTheLiftCarriesThePlayerDownAndUpStandingOnItsFloor) {
    WardRig rig;
    // The card lies in the car for this ride (in the level it waits on a bed in ward A).
    rig.world.find("Lift Card")->transform().setPosition({13.2f, 1.0f, -0.5f});
    ASSERT_TRUE(rig.walkTo(12.9f, 0.2f));
    rig.lookAt({13.2f, 1.01f, -0.5f});
    rig.press("Hand");
    // Fatal if it fails, because without the card the lift refuses and the rides below would test
    // nothing.
    ASSERT_TRUE(rig.player->getComponentInChildren<game::RaycastController>()->isHaveCard());
    EXPECT_EQ(rig.line("key_picked"), "Picked up a Elevator Card!");

    auto* car = rig.component<game::Elevator>("Lift Car");
    const zz::Transform& carTransform = car->transform();
    // One trip: use the switch in the car, then follow the player's height above the car for 250
    // frames, 5 s, which must be enough for it to arrive.
    auto ride = [&](int expectedFloor, float expectedY) {
        rig.lookAt(rig.world.find("Car Switch")->transform().position());
        rig.press("Hand");
        // The floor number changes with the press, before the car has travelled; the arrival
        // itself is shown by the height check after the loop.
        EXPECT_EQ(car->CurrentFloor(), expectedFloor);
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 250; ++i) {
            rig.frame();
            // Measured against the car, since both move: with the car at -4 and the player at -3.1
            // this is 0.9, the same as on the upper floor.
            const float above = rig.player->transform().position().y - carTransform.position().y;
            lowest = std::min(lowest, above);
            highest = std::max(highest, above);
        }
        EXPECT_NEAR(carTransform.position().y, expectedY, 1e-3f);
        // Standing on the floor all the way: neither left behind nor pushed through.
        EXPECT_GT(lowest, 0.8f);
        EXPECT_LT(highest, 1.0f);
        // The two limits above leave a band of 0.2, so a hop of 0.1 could pass them; the smaller
        // limit on the swing catches it.
        EXPECT_LT(highest - lowest, 0.08f) << "no jolts on the ride";
    };
    ride(-1, -4.0f);
    ride(0, 0.0f);
    // Out in the corridor, the call button where the car already is does nothing.
    ASSERT_TRUE(rig.walkTo(11.3f, 0.6f));
    rig.lookAt({12.1f, 1.2f, 1.38f});
    rig.press("Hand");
    EXPECT_EQ(car->CurrentFloor(), 0);
    EXPECT_FALSE(car->moving());
}

TEST(WardScenario, ThroughTheRunnerAnInputScriptTurnsToTheExitAndIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("zz_ward_runner_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // From the start, facing the lift: turn round to the exit door behind, look a little down, use.
    std::ofstream(dir / "input.json") << R"([
      {"time": 0.3, "mouse": "Mouse X", "value": -93.8}, {"time": 0.3, "mouse": "Mouse Y", "value": -7.4},
      {"time": 0.6, "button": "Hand", "state": "down"}, {"time": 0.7, "button": "Hand", "state": "up"}])";
    // Two seconds at 0.02 make 100 frames. The last input comes at 0.7 s, which leaves time for
    // the answer, and the fixed seed keeps the run repeatable.
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "Ward", "--seconds", "2", "--dt", "0.02", "--seed", "1", "--prefs",
         (dir / "prefs.json").string(), "--input", (dir / "input.json").string(), "--dump", "Exit Door", "--dump",
         "t_door"}));
    runner.prepare();
    ASSERT_EQ(runner.runHeadless(), 0);
    const nlohmann::json report = runner.report();
    fs::remove_all(dir);
    // Returns a copy of the dumped object, or a null json if the name is not in the report.
    auto object = [&](const std::string& name) {
        for (const auto& o : report["objects"])
            if (o["name"] == name) return o;
        return nlohmann::json();
    };
    const nlohmann::json door = object("Exit Door")["components"]["DynamicObject"];
    EXPECT_EQ(door["Jammed"], true);
    EXPECT_EQ(door["doorOpen"], false);
    EXPECT_EQ(object("t_door")["components"]["Text"]["text"], "It is jammed. It will not move.") << object("t_door").dump(1);
}

}  // namespace
