/*
 * Feeds made-up finger events into the input state, runs frames and checks the axes and virtual
 * buttons that come out. Each test gets a fresh world holding one TouchControls component. Events
 * count only once a frame has run, so the tests feed first, call frame(), then read. A finger's id
 * ties its Began, Moved and Ended together, and where the finger lands decides whether it works
 * the stick, the look axes or a button.
 */
#include "UiTestWorld.h"

#include "engine/ui/TouchControls.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

using test::UiTestWorld;

// 800 x 600 screen: the stick radius is 0.12 x 600 = 72 px; the stick area is the lower left.
class Touch : public ::testing::Test {
protected:
    Touch() {
        controls = ui.world.createGameObject("TouchControls")->addComponent<TouchControls>();
        input().state().setScreenSize(800, 600);
    }
    Input& input() { return ui.world.system<Input>(); }
    void finger(int64_t id, TouchPhase phase, float x, float y) { input().state().feedTouch(id, phase, x, y); }
    float axis(const char* name) { return input().state().getAxis(name); }
    UiTestWorld ui;
    // Owned by ui.world, so it must not be used once its object is destroyed.
    TouchControls* controls;
};

TEST_F(Touch, DragOnTheStickAreaGivesTheExpectedAxisValues) {
    struct Case {
        float dx, dy;  // pixels from where the finger landed (screen y down)
        float horizontal, vertical;
    };
    // The dead zone is 7.2 px, so (5, -3), 5.8 px long, reads as rest. At 39.6 px the drag is 0.55
    // of the radius, and rescaling what lies past the dead zone gives 0.45 / 0.9 = 0.5.
    const Case cases[] = {
        {0, 0, 0, 0},          // resting finger
        {5, -3, 0, 0},         // inside the dead zone (0.1 x 72 px)
        {72, 0, 1, 0},         // full right
        {200, 0, 1, 0},        // beyond the radius: still exactly 1
        {-72, 0, -1, 0},       // full left
        {0, -72, 0, 1},        // up is forward
        {0, 100, 0, -1},       // down is back
        {39.6f, 0, 0.5f, 0},   // (0.55 - 0.1) / 0.9 of the way
    };
    // A new id for each case makes it a separate finger with its own landing point.
    int id = 1;
    for (const Case& c : cases) {
        finger(id, TouchPhase::Began, 150, 450);
        ui.frame();
        finger(id, TouchPhase::Moved, 150 + c.dx, 450 + c.dy);
        ui.frame();
        EXPECT_NEAR(axis("Horizontal"), c.horizontal, 1e-5f) << c.dx << "," << c.dy;
        EXPECT_NEAR(axis("Vertical"), c.vertical, 1e-5f) << c.dx << "," << c.dy;
        if (c.horizontal == 1 || c.horizontal == -1 || c.horizontal == 0) {
            EXPECT_EQ(axis("Horizontal"), c.horizontal) << "digital ends and rest are exact";
        }
        // The finger lifts where the drag ended, so the zeros below come from the release and not
        // from a return to the landing point.
        finger(id, TouchPhase::Ended, 150 + c.dx, 450 + c.dy);
        ui.frame();
        EXPECT_EQ(axis("Horizontal"), 0.0f);
        EXPECT_EQ(axis("Vertical"), 0.0f);
        ++id;
    }
}

// The drag is 100 px right and 100 px up, about 141 px and past the radius. It is cut to length 1
// as a vector, giving 0.707 on each axis rather than 1 on both.
TEST_F(Touch, DiagonalFullDeflectionStaysOnTheUnitCircle) {
    finger(1, TouchPhase::Began, 150, 450);
    ui.frame();
    finger(1, TouchPhase::Moved, 250, 350);
    ui.frame();
    EXPECT_NEAR(axis("Horizontal"), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(axis("Vertical"), std::sqrt(0.5f), 1e-5f);
}

TEST_F(Touch, LookAreaDragGivesMouseDeltasForThatFrameOnly) {
    finger(2, TouchPhase::Began, 500, 300);
    ui.frame();
    finger(2, TouchPhase::Moved, 530, 280);
    ui.frame();
    // Moving 30 px right gives 3 and 20 px up gives 2: a tenth per pixel, with screen y flipped.
    // The finger then rests without lifting, and the next frame must read 0.
    EXPECT_FLOAT_EQ(axis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(axis("Mouse Y"), 2.0f);
    ui.frame();
    EXPECT_EQ(axis("Mouse X"), 0.0f);
    EXPECT_EQ(axis("Horizontal"), 0.0f) << "the look finger does not move the stick";
}

TEST_F(Touch, ButtonsHoldTheirVirtualButtonAndATapIsAPress) {
    // "Jump" sits at x 0.86..0.98, y 0.42..0.58 of the screen.
    const float x = 0.92f * 800, y = 0.5f * 600;
    finger(3, TouchPhase::Began, x, y);
    ui.frame();
    EXPECT_TRUE(input().state().getButtonDown("Jump"));
    ui.frame();
    EXPECT_TRUE(input().state().getButton("Jump"));
    EXPECT_FALSE(input().state().getButtonDown("Jump"));
    EXPECT_EQ(axis("Mouse X"), 0.0f) << "a button finger is not a look finger";
    finger(3, TouchPhase::Ended, x, y);
    ui.frame();
    EXPECT_TRUE(input().state().getButtonUp("Jump"));
    // Both events arrive before a single frame, and the press must still be seen although the
    // finger is already up.
    finger(4, TouchPhase::Began, x, y);
    finger(4, TouchPhase::Ended, x, y);
    ui.frame();
    EXPECT_TRUE(input().state().getButtonDown("Jump"));
}

TEST_F(Touch, StickAndButtonWorkTogetherAndSwitchingOffStopsBoth) {
    finger(1, TouchPhase::Began, 150, 450);
    finger(2, TouchPhase::Began, 0.92f * 800, 0.7f * 600);  // "Fire1"
    ui.frame();
    // 222 is 150 plus the 72 px radius, hence exactly 1. No Ended is fed for either finger, so the
    // releases checked below come from the disabling alone.
    finger(1, TouchPhase::Moved, 222, 450);
    ui.frame();
    EXPECT_EQ(axis("Horizontal"), 1.0f);
    EXPECT_TRUE(input().state().getButton("Fire1"));
    controls->setEnabled(false);
    ui.frame();
    EXPECT_EQ(axis("Horizontal"), 0.0f);
    EXPECT_FALSE(input().state().getButton("Fire1"));
}

TEST_F(Touch, FingersOnTheControlsAreNotUiPointers) {
    ui.frame();
    finger(1, TouchPhase::Began, 150, 450);
    ui.frame();
    // A touchId of -1 means that no finger drives the UI pointer.
    EXPECT_EQ(ui.world.system<UiSystem>().pointer().touchId, -1);
    finger(9, TouchPhase::Began, 420, 100);  // outside every control area? the look area takes it
    ui.frame();
    EXPECT_EQ(ui.world.system<UiSystem>().pointer().touchId, -1);
}

TEST_F(Touch, AButtonShownWithAnObjectWorksOnlyWhileThatObjectIsActive) {
    GameObject* hand = ui.world.createGameObject("Hand Icon");
    // The rectangle is left, top, width and height as fractions of the screen: 400..480 by
    // 300..360 px, which holds the tap at (420, 320). The last string names the object the button
    // depends on.
    controls->setButtons({{"Hand", "Use", {0.5f, 0.5f, 0.1f, 0.1f}, "Hand Icon"}});
    auto tap = [&](int64_t id) {
        finger(id, TouchPhase::Began, 420, 320);
        ui.frame();
        // Read before the lift, since the button is held only while the finger is down; the second
        // frame then leaves nothing pressed for the next tap.
        const bool held = input().state().getButton("Hand");
        finger(id, TouchPhase::Ended, 420, 320);
        ui.frame();
        return held;
    };
    EXPECT_TRUE(tap(1));
    hand->setActive(false);
    EXPECT_FALSE(tap(2)) << "hidden with the object";
    hand->setActive(true);
    EXPECT_TRUE(tap(3));
    ui.world.destroyImmediate(hand);
    EXPECT_FALSE(tap(4)) << "gone with the object";
}

}  // namespace
}  // namespace zz
