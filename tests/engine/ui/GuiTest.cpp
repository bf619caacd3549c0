/*
 * Runs immediate-mode GUI calls through a probe component and checks what they draw and when a
 * button reports a click. Each ui.frame() gives the enabled probe one onGUI pass; the probe counts
 * passes and clicks, and the drawn rectangles are found again by their vertex colour. Input is fed
 * between frames, so a press and its release are seen by separate passes. GUI rectangles and
 * pointer positions count y from the top, unlike canvas elements.
 */
#include "UiTestWorld.h"

#include "engine/core/Fields.h"
#include "engine/ui/GUI.h"
#include "engine/ui/Image.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

namespace zz {

// Draws a box, a label, a faded texture and a button each pass and counts what happened.
class GuiProbe : public Behaviour {
    ZZ_COMPONENT(GuiProbe, Behaviour)
    void onGUI() override {
        ++passes;
        GUI::box(Rect(10, 20, 100, 50));
        GUI::label(Rect(10, 200, 300, 40), "Document", labelStyle);
        // The GUI colour stays set for later calls, so it is put back to white after the texture;
        // otherwise the button would be drawn faded too.
        GUI::setColor(Color(1, 1, 1, fade));
        GUI::drawTexture(Rect(0, 0, 800, 600), TextureRef{});
        GUI::setColor(Color::white());
        if (GUI::button(Rect(600, 500, 150, 60), "Open")) ++clicks;
    }
    int passes = 0, clicks = 0;
    float fade = 0.5f;
    GUIStyle labelStyle;
};

ZZ_DEFINE_COMPONENT(GuiProbe) {}

namespace {

using test::UiTestWorld;

TEST(ImmediateGui, RunsOncePerFrameHeadlessWithTopLeftRectangles) {
    UiTestWorld ui;
    auto* probe = ui.world.createGameObject("gui")->addComponent<GuiProbe>();
    // A blue background gives the label a colour nothing else here uses, so its vertices can be
    // picked out.
    probe->labelStyle.backgroundColor = Color(0, 0, 1, 1);
    ui.frame();
    ui.frame();
    EXPECT_EQ(probe->passes, 2);
    // The box's background sits where the rectangle says, measured from the top-left.
    auto box = UiTestWorld::bounds(ui.verticesOf(GUIStyle::box().backgroundColor));
    EXPECT_NEAR(box.x0, 10, 0.01);
    EXPECT_NEAR(box.y0, 20, 0.01);
    EXPECT_NEAR(box.x1, 110, 0.01);
    EXPECT_NEAR(box.y1, 70, 0.01);
    auto label = UiTestWorld::bounds(ui.verticesOf(Color(0, 0, 1, 1)));
    EXPECT_NEAR(label.y0, 200, 0.01);
    // The full-screen texture is drawn at the GUI colour's opacity.
    auto faded = ui.verticesOf(Color(1, 1, 1, 0.5f));
    ASSERT_FALSE(faded.empty());
    EXPECT_NEAR(UiTestWorld::bounds(faded).width(), 800, 0.01);
}

TEST(ImmediateGui, ButtonIsTrueInExactlyThePassOfTheClick) {
    UiTestWorld ui;
    auto* probe = ui.world.createGameObject("gui")->addComponent<GuiProbe>();
    ui.frame();
    InputState& in = ui.world.system<Input>().state();
    // The point lies inside the button, which covers x 600..750 and y 500..560.
    ui.pointerAt(650, 520);
    in.feedMouseButton(0, true);
    ui.frame();
    EXPECT_EQ(probe->clicks, 0) << "a press alone is no click";
    in.feedMouseButton(0, false);
    ui.frame();
    EXPECT_EQ(probe->clicks, 1);
    // A further frame without new input must not count the same release again.
    ui.frame();
    EXPECT_EQ(probe->clicks, 1);
    // A press that began elsewhere does not click on release over the button.
    ui.pointerAt(10, 10);
    in.feedMouseButton(0, true);
    ui.frame();
    ui.pointerAt(650, 520);
    in.feedMouseButton(0, false);
    ui.frame();
    EXPECT_EQ(probe->clicks, 1);
}

TEST(ImmediateGui, CanvasControlOverTheGuiButtonTakesTheClick) {
    UiTestWorld ui;
    auto* probe = ui.world.createGameObject("gui")->addComponent<GuiProbe>();
    ui.element("Button", {600, 20}, {150, 60})->addComponent<Button>();
    // The canvas button's y 20..80 is screen y 520..580, so (650, 550) lies on both buttons and
    // only the canvas one may react.
    ui.click(650, 550);
    EXPECT_EQ(probe->clicks, 0);
}

TEST(ImmediateGui, CallsOutsideThePassDoNothing) {
    UiTestWorld ui;
    ui.frame();
    // The rectangle covers the whole screen, so the false result comes from being outside a pass,
    // not from a missed hit.
    EXPECT_FALSE(GUI::button(Rect(0, 0, 800, 600), "x"));
    GUI::box(Rect(0, 0, 10, 10));
    EXPECT_EQ(GUI::screenWidth(), 800.0f);
    EXPECT_EQ(GUI::screenHeight(), 600.0f);
}

TEST(ImmediateGui, DisabledBehavioursGetNoPass) {
    UiTestWorld ui;
    auto* probe = ui.world.createGameObject("gui")->addComponent<GuiProbe>();
    ui.frame();
    probe->setEnabled(false);
    ui.frame();
    EXPECT_EQ(probe->passes, 1);
}

}  // namespace
}  // namespace zz
