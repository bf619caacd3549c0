// The AI debugger overlay in a real world with the immediate GUI running headless: the key
// toggles it, it draws only while shown, and its panel explains the zombie's decisions.
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/input/InputState.h"
#include "engine/ui/UiSystem.h"
#include "game/ai/AIDebugOverlay.h"
#include "tests/game/ai/ZombieStatesRig.h"
#include <gtest/gtest.h>
#include <imgui.h>

using namespace statestest;

namespace {

// A zombie scene with a main camera and the overlay on an object of its own. overlay is null until
// load() has run, so every test loads first.
struct OverlayRig : ZombieStatesRig {
    game::AIDebugOverlay* overlay = nullptr;

    void load() {
        ZombieSetup setup;
        setup.initial = AIStateType::Idle;
        // Equal ends of the range pin the idle time at half a second, so the moment of the first
        // switch is known.
        setup.states = {{"AIZombieState_Idle1", {{"_idleTimeRange", {0.5, 0.5}}}}};
        setup.others = {
            {{"name", "Camera"},
             {"position", {0, 1.7, -16}},
             {"components", {{{"type", "Camera"}, {"fields", {{"mainCamera", true}}}}}}},
            {{"name", "AI Debugger"}, {"components", {{{"type", "AIDebugOverlay"}}}}}};
        ZombieStatesRig::load(setup);
        overlay = component<game::AIDebugOverlay>("AI Debugger");
    }
    int drawnVertices() {
        // Without draw data there is nothing on screen, which counts as zero vertices.
        const ImDrawData* d = world.system<zz::UiSystem>().drawData();
        return d ? d->TotalVtxCount : 0;
    }
    // Takes two frames: one with the key down and one with it up again. Without the release, a
    // second call would look like the same key still held and not like a new press.
    void pressKey(const char* key) {
        zz::InputState& input = world.system<zz::Input>().state();
        input.script().setKey(key, true);
        frame();
        input.script().setKey(key, false);
        frame();
    }
};

TEST(AIDebugOverlay, TheKeyTogglesItAndItDrawsOnlyWhileShown) {
    // The flag is static and outlives a world, so it is set explicitly and before load(), whatever
    // another test left behind.
    game::AIDebugOverlay::setShownAtStart(false);
    OverlayRig rig;
    rig.load();
    rig.frames(3);
    ASSERT_FALSE(rig.overlay->visible());
    const int hidden = rig.drawnVertices();
    EXPECT_EQ(hidden, 0) << "nothing else in this scene draws";

    rig.pressKey("f3");
    EXPECT_TRUE(rig.overlay->visible());
    rig.frame();
    // Three circles of 32 lines make 96 lines, and at four vertices a line that is 384; the panel
    // has to push the count beyond it.
    EXPECT_GT(rig.drawnVertices(), 96 * 4) << "the sensor sphere alone is three circles of 32 lines";

    rig.pressKey("f3");
    EXPECT_FALSE(rig.overlay->visible());
    rig.frame();
    EXPECT_EQ(rig.drawnVertices(), hidden);
}

TEST(AIDebugOverlay, TheRunnerFlagShowsItFromTheStart) {
    game::AIDebugOverlay::setShownAtStart(true);
    OverlayRig rig;
    rig.load();
    // Reset at once so that later tests start hidden. The overlay must have read the flag during
    // load() for the check below to hold.
    game::AIDebugOverlay::setShownAtStart(false);
    EXPECT_TRUE(rig.overlay->visible());
}

TEST(AIDebugOverlay, ThePanelNamesTheStateThreatsTargetAndTheReasonsForSwitching) {
    OverlayRig rig;
    rig.load();
    rig.runUntil(1.0);  // idle for half a second, then alert, heading for the first waypoint
    const zz::Camera* camera = zz::Camera::main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(game::AIDebugOverlay::pickZombie(camera), rig.z);
    const std::vector<std::string> lines = rig.overlay->describe(*rig.z);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Zombie: " + std::string(game::toString(rig.z->currentStateType())));
    EXPECT_EQ(lines[2], "visual threat: none");
    EXPECT_EQ(lines[3], "audio threat: none");
    // rfind with position 0 tests for a prefix; the coordinates after it are left open.
    EXPECT_EQ(lines[4].rfind("target: Waypoint at ", 0), 0u) << lines[4];
    bool explained = false;
    // The switch may stand on any line of the panel, so all of them are searched and one match is
    // enough.
    for (const std::string& l : lines)
        explained |= l.find("Idle -> Alerted  Idle returned Alerted: idle time over: heading for the waypoint") != std::string::npos;
    EXPECT_TRUE(explained);
}

}  // namespace
