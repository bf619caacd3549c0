/*
 * Parses bindings JSON, from the shipped file and from inline text, and checks both the structures
 * that come out and the messages that broken input gives. parse() takes the text and a name to
 * blame, loadFile() takes a path; both report trouble by throwing InputBindingsError. The shipped
 * file is checked for names, axis kinds and stick direction, the inline text for single fields.
 */
#include "engine/input/InputBindings.h"

#include <gtest/gtest.h>

#include <string>

namespace zz {
namespace {

const std::string kShipped = std::string(ZZ_CONTENT_DIR) + "/input/bindings.json";

TEST(InputBindings, ShippedFileBindsEveryNameTheGameReads) {
    InputBindings b = InputBindings::loadFile(kShipped);
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"})
        EXPECT_NE(b.findAxis(axis), nullptr) << axis;
    // findButton() gives null for an unbound name, so a name dropped or misspelt in the file shows
    // up here.
    for (const char* button : {"Run", "Jump", "Crouch", "Fire1", "Flashlight", "UseBattery", "Hand", "Pause",
                               "NextWeapon", "PreviousWeapon", "Reload", "ThrowGrenade", "Melee", "Aim"})
        EXPECT_NE(b.findButton(button), nullptr) << button;
    EXPECT_EQ(b.findAxis("Mouse X")->kind, AxisKind::Delta);
    EXPECT_EQ(b.findAxis("Horizontal")->kind, AxisKind::Absolute);
    // Moving the stick up must read as forward.
    ASSERT_FALSE(b.findAxis("Vertical")->gamepad.empty());
    EXPECT_TRUE(b.findAxis("Vertical")->gamepad[0].invert);
}

TEST(InputBindings, ParsesEveryKindOfSource) {
    // One axis and one button use the optional spellings: a leading minus inverts a gamepad axis,
    // and a key field takes one name or a list of names.
    InputBindings b = InputBindings::parse(R"({
        "triggerThreshold": 0.3,
        "axes": [{"name": "Turn", "kind": "delta", "mouse": "x", "sensitivity": 0.5,
                  "gamepad": ["-rightx"], "deadZone": 0.1, "gamepadSpeed": 30,
                  "positive": "e", "negative": ["q"]}],
        "buttons": [{"name": "Shoot", "keys": ["mouse 0", "left ctrl"], "gamepad": ["righttrigger", "a"]}]
    })", "test.json");
    ASSERT_EQ(b.axes.size(), 1u);
    const AxisBinding& a = b.axes[0];
    EXPECT_EQ(a.kind, AxisKind::Delta);
    EXPECT_EQ(a.mouse, MouseAxis::X);
    EXPECT_FLOAT_EQ(a.sensitivity, 0.5f);
    ASSERT_EQ(a.gamepad.size(), 1u);
    EXPECT_TRUE(a.gamepad[0].invert);
    EXPECT_EQ(a.positive.size(), 1u);
    EXPECT_FLOAT_EQ(b.triggerThreshold, 0.3f);
    const ButtonBinding& s = b.buttons[0];
    EXPECT_EQ(s.keys.size(), 2u);
    EXPECT_TRUE(s.keys[0].isMouse());
    // The button's one gamepad list is split on parsing: "righttrigger" goes to the triggers and
    // "a" to the buttons, one each.
    EXPECT_EQ(s.gamepadButtons.size(), 1u);
    EXPECT_EQ(s.gamepadTriggers.size(), 1u);
}

TEST(InputBindings, BrokenFilesNameTheFileAndThePlace) {
    struct Case {
        const char* text;
        const char* expected;  // must appear in the message after "bad.json: "
    };
    // Places are counted from zero and follow the JSON nesting: in ["a", "nokey"] the second key
    // is axes[0].positive[1]. The last case shows that axes and buttons share one set of names, so
    // an axis J and a button J collide.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "expected an object"},
        {R"({"axis": []})", "axis: unknown field"},
        {R"({"axes": {}})", "axes: expected a list"},
        {R"({"axes": [{"positive": ["a"]}]})", "axes[0]: missing \"name\""},
        {R"({"axes": [{"name": "H", "positive": ["a", "nokey"]}]})", "axes[0].positive[1]: unknown key \"nokey\""},
        {R"({"axes": [{"name": "H", "gamepad": ["leftz"]}]})", "axes[0].gamepad[0]: unknown gamepad axis \"leftz\""},
        {R"({"axes": [{"name": "H", "deadZone": "big"}]})", "axes[0].deadZone: expected a number"},
        {R"({"axes": [{"name": "H", "deadZone": 1.5}]})", "axes[0].deadZone: value 1.5 is outside"},
        {R"({"axes": [{"name": "H", "kind": "relative"}]})", "axes[0].kind: expected \"absolute\" or \"delta\""},
        {R"({"axes": [{"name": "H", "mouse": "z"}]})", "axes[0].mouse: expected"},
        {R"({"axes": [{"name": "H", "smoothing": 3}]})", "axes[0].smoothing: unknown field"},
        {R"({"buttons": [{"name": "J", "keys": [3]}]})", "buttons[0].keys[0]: expected a name"},
        {R"({"buttons": [{"name": "J", "gamepad": ["leftx"]}]})", "buttons[0].gamepad[0]: unknown gamepad button or trigger"},
        {R"({"axes": [{"name": "J"}], "buttons": [{"name": "J"}]})", "buttons[0]: \"J\" is bound twice"},
    };
    for (const Case& c : cases) {
        try {
            InputBindings::parse(c.text, "bad.json");
            // Reached only when parse() accepted the text; ADD_FAILURE records it and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputBindingsError& e) {
            std::string msg = e.what();
            // rfind with start 0 can match only at the very beginning, so this checks that the
            // message starts with the file name.
            EXPECT_EQ(msg.rfind("bad.json: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.expected), std::string::npos) << "message: " << msg << "\nexpected: " << c.expected;
        }
    }
}

TEST(InputBindings, MissingFileIsReported) {
    try {
        InputBindings::loadFile("/nonexistent/bindings.json");
        FAIL();
    } catch (const InputBindingsError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/bindings.json"), std::string::npos);
    }
}

}  // namespace
}  // namespace zz
