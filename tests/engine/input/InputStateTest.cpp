/*
 * Feeds raw key, mouse, gamepad and touch input into InputState and checks what the shipped
 * bindings make of it. The feed calls and script() only collect; sample(dt), called through
 * frame(), turns what was collected into the values that the getters then return until the next
 * sample. Held buttons and absolute axes carry over from frame to frame, while deltas and press or
 * release edges last for one. Many expected numbers come from the sensitivity, dead zone and speed
 * in bindings.json, so a change there changes them here.
 */
#include "engine/input/InputState.h"

#include <SDL_gamecontroller.h>
#include <gtest/gtest.h>

namespace zz {
namespace {

// Dereferences the optional unchecked, so the name must be one that KeyCode knows.
KeyCode key(const char* name) { return *KeyCode::fromName(name); }

class InputStateTest : public ::testing::Test {
protected:
    InputStateTest() : input(InputBindings::loadFile(std::string(ZZ_CONTENT_DIR) + "/input/bindings.json")) {}
    void frame(float dt = 1.0f / 60.0f) { input.sample(dt); }
    InputState input;
};

TEST_F(InputStateTest, ButtonIsPressedInOneFrameHeldWhileDownReleasedInOneFrame) {
    struct Step {
        bool feedDown;   // state fed before the frame
        bool held, pressed, released;
    };
    // Down in frames 1 to 3, up from frame 4: pressed is true only in frame 1, held in 1 to 3 and
    // released only in frame 4.
    const Step steps[] = {
        {false, false, false, false}, {true, true, true, false}, {true, true, false, false},
        {true, true, false, false},   {false, false, false, true}, {false, false, false, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        input.feedKey(key("space"), s.feedDown);
        frame();
        // Every read inside the frame (several physics steps) sees the same values.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(input.getButton("Jump"), s.held) << "frame " << i;
            EXPECT_EQ(input.getButtonDown("Jump"), s.pressed) << "frame " << i;
            EXPECT_EQ(input.getButtonUp("Jump"), s.released) << "frame " << i;
            EXPECT_EQ(input.getKeyDown("space"), s.pressed) << "frame " << i;
        }
        ++i;
    }
}

TEST_F(InputStateTest, TapBetweenTwoSamplesStillCountsAsOnePress) {
    frame();
    // Down and up both arrive before one sample. The key is up by then, so held is false, but both
    // edges are kept and a quick tap is not lost.
    input.feedKey(key("e"), true);
    input.feedKey(key("e"), false);
    frame();
    EXPECT_TRUE(input.getButtonDown("Hand"));
    EXPECT_TRUE(input.getButtonUp("Hand"));
    EXPECT_FALSE(input.getButton("Hand"));
    EXPECT_TRUE(input.getKeyDown("e"));
    EXPECT_TRUE(input.getKeyUp("e"));
    frame();
    EXPECT_FALSE(input.getButtonDown("Hand"));
    EXPECT_FALSE(input.getKeyDown("e"));
}

TEST_F(InputStateTest, SecondKeyOnAHeldButtonIsNoNewPress) {
    input.feedKey(key("c"), true);
    frame();
    EXPECT_TRUE(input.getButtonDown("Crouch"));
    // Both changes fall into one sample. The button is held before and after it, so handing over
    // from c to left ctrl gives neither edge.
    input.feedKey(key("left ctrl"), true);
    input.feedKey(key("c"), false);
    frame();
    EXPECT_TRUE(input.getButton("Crouch"));
    EXPECT_FALSE(input.getButtonDown("Crouch"));
    EXPECT_FALSE(input.getButtonUp("Crouch"));
}

TEST_F(InputStateTest, KeyRepeatIsNotAPress) {
    input.feedKey(key("r"), true);
    frame();
    input.feedKey(key("r"), true);
    frame();
    EXPECT_TRUE(input.getKey("r"));
    EXPECT_FALSE(input.getKeyDown("r"));
}

TEST_F(InputStateTest, DigitalAxisIsExactlyMinusOneZeroOrOne) {
    struct Case {
        bool right, left;
        float expected;
    };
    for (const Case& c : {Case{false, false, 0.0f}, Case{true, false, 1.0f}, Case{false, true, -1.0f},
                          Case{true, true, 0.0f}}) {
        input.feedKey(key("d"), c.right);
        input.feedKey(key("left"), c.left);
        frame();
        EXPECT_EQ(input.getAxis("Horizontal"), c.expected) << c.right << c.left;
    }
}

TEST_F(InputStateTest, StickHasADeadZoneAndReachesTheEndsExactly) {
    struct Case {
        float raw;
        float expected;
    };
    // The results fit a dead zone of 0.2 with the rest stretched to the full range: 0.6 gives (0.6
    // - 0.2) / (1 - 0.2) = 0.5. Values past the end are clamped, so 1.7 reads 1.
    const Case cases[] = {{0.0f, 0.0f},   {0.1f, 0.0f},  {-0.2f, 0.0f}, {1.0f, 1.0f},
                          {-1.0f, -1.0f}, {0.6f, 0.5f},  {1.7f, 1.0f}};
    for (const Case& c : cases) {
        input.feedGamepadAxis(7, SDL_CONTROLLER_AXIS_LEFTX, c.raw);
        input.feedGamepadAxis(7, SDL_CONTROLLER_AXIS_LEFTY, -c.raw);  // SDL: up is negative
        frame();
        EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), c.expected) << c.raw;
        EXPECT_FLOAT_EQ(input.getAxis("Vertical"), c.expected) << c.raw;
    }
}

TEST_F(InputStateTest, StrongestSourceWinsOnAnAbsoluteAxis) {
    // After the dead zone this is -0.5. With the key's 1 beside it the larger magnitude wins;
    // adding the two would give 0.5.
    input.feedGamepadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, -0.6f);
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), -0.5f);
    input.feedKey(key("d"), true);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 1.0f);
}

TEST_F(InputStateTest, TriggerHoldsAButtonAboveTheThresholdAndReadsAsAnAxis) {
    // 0.3 is under the trigger threshold, so the button stays up, yet the axis passes the value on
    // with no dead zone taken off.
    input.feedGamepadAxis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.3f);
    frame();
    EXPECT_FALSE(input.getButton("Aim"));
    EXPECT_FLOAT_EQ(input.getAxis("Aim"), 0.3f);
    input.feedGamepadAxis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.8f);
    frame();
    EXPECT_TRUE(input.getButtonDown("Aim"));
    EXPECT_FLOAT_EQ(input.getAxis("Aim"), 0.8f);
    // The mouse button takes over in the same sample that lets the trigger go, so Aim stays held
    // and no new press is seen.
    input.feedGamepadAxis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f);
    input.feedMouseButton(1, true);
    frame();
    EXPECT_EQ(input.getAxis("Aim"), 1.0f);  // a held key reads as 1
    EXPECT_FALSE(input.getButtonDown("Aim"));
}

TEST_F(InputStateTest, MouseAxesAreThisFramesDeltas) {
    // Motion adds up between samples: (10 + 10) * 0.1 = 2. The y delta is turned round, so -5
    // gives 0.5. The absolute positions play no part in the axes.
    input.feedMouseMotion(110, 95, 10, -5);
    input.feedMouseMotion(120, 95, 10, 0);
    input.feedMouseWheel(1);
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 2.0f);   // 20 px at 0.1
    EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 0.5f);   // moved up the screen
    EXPECT_FLOAT_EQ(input.getAxis("Mouse ScrollWheel"), 0.1f);
    frame();
    EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
    EXPECT_EQ(input.getAxis("Mouse Y"), 0.0f);
    EXPECT_EQ(input.getAxis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(InputStateTest, GamepadLookIsScaledByFrameTime) {
    input.feedGamepadAxis(1, SDL_CONTROLLER_AXIS_RIGHTX, 1.0f);
    // A stick gives a speed, so it is multiplied by dt: 60 * 0.5 = 30. Mouse deltas are distances
    // already and are not.
    frame(0.5f);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 30.0f);  // 60 per second for half a second
}

TEST_F(InputStateTest, MousePositionIsAScreenPointFromTheBottomLeft) {
    input.setScreenSize(800, 600);
    // Events count y from the top, mousePosition() from the bottom: 600 - 150 = 450.
    input.feedMouseMotion(100, 150, 0, 0);
    frame();
    EXPECT_EQ(input.mousePosition(), glm::vec2(100, 450));
    EXPECT_EQ(input.guiMousePosition(), glm::vec2(100, 150));
}

TEST_F(InputStateTest, ScriptValuesHoldUntilChangedAndMouseDeltasLastOneFrame) {
    input.script().setAxis("Horizontal", 1.0f);
    input.script().setButton("Run", true);
    // A scripted delta arrives as given, 4 and not 0.4, so the mouse sensitivity is not applied to
    // it.
    input.script().addMouseDelta("Mouse X", 4.0f);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 1.0f);
    EXPECT_TRUE(input.getButtonDown("Run"));
    EXPECT_EQ(input.getAxis("Mouse X"), 4.0f);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 1.0f);
    EXPECT_TRUE(input.getButton("Run"));
    EXPECT_FALSE(input.getButtonDown("Run"));
    EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
    input.script().setAxis("Horizontal", 0.0f);
    input.script().setButton("Run", false);
    // The key goes through the bindings like a real one, so escape also presses Pause.
    input.script().setKey("escape", true);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(input.getButtonUp("Run"));
    EXPECT_TRUE(input.getKeyDown("escape"));
    EXPECT_TRUE(input.getButtonDown("Pause"));
}

TEST_F(InputStateTest, UnknownNamesReadNeutral) {
    input.script().setAxis("Nope", 1.0f);
    frame();
    EXPECT_EQ(input.getAxis("Nope"), 0.0f);
    EXPECT_FALSE(input.getButton("Nope"));
    EXPECT_FALSE(input.getButtonDown("Nope"));
    EXPECT_FALSE(input.getKey("not a key"));
}

TEST_F(InputStateTest, LosingFocusReleasesEverything) {
    input.feedKey(key("w"), true);
    input.feedGamepadButton(2, SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_EQ(input.getAxis("Vertical"), 1.0f);
    EXPECT_TRUE(input.getButton("Jump"));
    input.releaseAll();
    frame();
    EXPECT_EQ(input.getAxis("Vertical"), 0.0f);
    EXPECT_TRUE(input.getButtonUp("Jump"));
}

TEST_F(InputStateTest, TouchesAreListedWithDeltasUntilOneSampleAfterLifting) {
    input.feedTouch(5, TouchPhase::Began, 100, 100);
    frame();
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_TRUE(input.touches()[0].began);
    input.feedTouch(5, TouchPhase::Moved, 130, 90);
    frame();
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_FALSE(input.touches()[0].began);
    // From (100, 100) to (130, 90): the delta is against the last sample, while start keeps the
    // first point.
    EXPECT_EQ(input.touches()[0].delta, glm::vec2(30, -10));
    EXPECT_EQ(input.touches()[0].start, glm::vec2(100, 100));
    input.feedTouch(5, TouchPhase::Ended, 130, 90);
    // A lifted touch is listed once more with ended set, so a reader can see the end, and is gone
    // at the next sample.
    frame();
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_TRUE(input.touches()[0].ended);
    frame();
    EXPECT_TRUE(input.touches().empty());
    EXPECT_TRUE(input.touchSupported());
}

TEST_F(InputStateTest, SourcesContributeToAxesAndButtons) {
    struct Pad : InputSource {
        void contribute(const InputState&, InputContribution& out) override {
            out.axis("Horizontal", 0.25f);
            out.axis("Mouse X", 1.5f);
            out.axis("Mouse X", 1.0f);
            out.button("Jump", false, tap);
            tap = false;
        }
        bool tap = true;
    } pad;
    input.addSource(&pad);
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 2.5f);  // delta axes add up
    EXPECT_TRUE(input.getButtonDown("Jump"));
    frame();
    EXPECT_FALSE(input.getButtonDown("Jump"));
    // InputState is given a plain pointer and outlives this local pad, so the source is taken off
    // before the test ends.
    input.removeSource(&pad);
    frame();
    EXPECT_EQ(input.getAxis("Horizontal"), 0.0f);
}

}  // namespace
}  // namespace zz
