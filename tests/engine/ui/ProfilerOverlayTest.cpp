// The profiler's panel: F4 shows it and switches the profiler on, F4 again hides it and
// switches it off, unless the profiler was on before it was shown; shown, it draws a panel
// with a line per stage in the top-right corner.
#include "UiTestWorld.h"
#include "engine/core/Profiler.h"
#include "engine/ui/ProfilerOverlay.h"
#include "engine/ui/TouchControls.h"
#include <gtest/gtest.h>

namespace zz::test {
namespace {

void press(UiTestWorld& ui, const char* key) {
    ui.world.system<Input>().state().feedKey(*KeyCode::fromName(key), true);
    ui.frame();
    ui.world.system<Input>().state().feedKey(*KeyCode::fromName(key), false);
    ui.frame();
}

TEST(ProfilerOverlay, TheKeyShowsThePanelWithTheProfilerOnAndHidesItAgain) {
    Profiler::setEnabled(false);
    UiTestWorld ui;
    ProfilerOverlay& overlay = ui.world.system<ProfilerOverlay>();
    ui.frame();
    const size_t hidden = ui.vertices().size();
    press(ui, "f4");
    ASSERT_TRUE(overlay.visible());
    EXPECT_TRUE(Profiler::enabled());
    for (int i = 0; i < 3; ++i) ui.frame();
    EXPECT_GT(ui.vertices().size(), hidden) << "a panel with text";
    const std::vector<std::string> lines = overlay.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("mean ms"), std::string::npos) << lines[0];
    bool frame = false, ui_ = false;
    for (const std::string& l : lines) {
        frame = frame || l.rfind("Frame ", 0) == 0;
        ui_ = ui_ || l.find("  UI ") == 0;
    }
    EXPECT_TRUE(frame && ui_);
    // The panel sits in the right half of the 800 pixel screen.
    float left = 800.0f;
    for (const ImDrawVert& v : ui.vertices()) left = std::min(left, v.pos.x);
    EXPECT_GT(left, 300.0f);
    press(ui, "f4");
    EXPECT_FALSE(overlay.visible());
    EXPECT_FALSE(Profiler::enabled());
}

TEST(ProfilerOverlay, HidingItLeavesAProfilerThatWasAlreadyOnRunning) {
    Profiler::setEnabled(true);
    UiTestWorld ui;
    ProfilerOverlay& overlay = ui.world.system<ProfilerOverlay>();
    overlay.setVisible(true);
    overlay.setVisible(false);
    EXPECT_TRUE(Profiler::enabled());
    Profiler::setEnabled(false);
}

// On a phone the touch layout carries a button holding the virtual button "Profiler".
TEST(ProfilerOverlay, ATapOnTheTouchLayoutsProfilerButtonShowsIt) {
    Profiler::setEnabled(false);
    UiTestWorld ui;
    ProfilerOverlay& overlay = ui.world.system<ProfilerOverlay>();
    auto* controls = ui.world.createGameObject("Touch")->addComponent<TouchControls>();
    controls->setButtons({TouchButton{ProfilerOverlay::kButton, "Prof", Vector4(0.01f, 0.03f, 0.07f, 0.08f)}});
    InputState& input = ui.world.system<Input>().state();
    const float x = 0.04f * 800, y = 0.07f * 600;
    input.feedTouch(1, TouchPhase::Began, x, y);
    input.feedTouch(1, TouchPhase::Ended, x, y);
    ui.frame();
    EXPECT_TRUE(input.getButtonDown(ProfilerOverlay::kButton));
    EXPECT_TRUE(overlay.visible());
    input.feedTouch(2, TouchPhase::Began, x, y);
    input.feedTouch(2, TouchPhase::Ended, x, y);
    ui.frame();
    EXPECT_FALSE(overlay.visible());
    EXPECT_FALSE(Profiler::enabled());
}

}  // namespace
}  // namespace zz::test
