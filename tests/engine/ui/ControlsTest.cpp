/*
 * Feeds mouse and touch input to UI controls in a test world and checks which bound operations
 * they call. A control holds UiCall bindings that name a target object, a component and a method;
 * the calls end in MenuProbe, which appends one string per call, so comparing its list checks
 * order, count and arguments together. Input that is fed directly takes effect when a frame runs.
 * Canvas y grows upward and screen y downward on a canvas 600 high, so screen y is 600 minus
 * canvas y.
 */
#include "UiTestWorld.h"

#include "engine/core/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace zz {

// The menu operations a control may call, recorded.
class MenuProbe : public Behaviour {
    ZZ_COMPONENT(MenuProbe, Behaviour)
    void Resume() { calls.push_back("Resume"); }
    void LoadScene(std::string scene) { calls.push_back("LoadScene " + scene); }
    // std::to_string prints a float with six decimals, so 40 is recorded as "UpdateVolume
    // 40.000000" and the expected strings must be written that way.
    void UpdateVolume(float v) { calls.push_back("UpdateVolume " + std::to_string(v)); }
    void TextureQuality(int i) { calls.push_back("TextureQuality " + std::to_string(i)); }
    void VSync(bool on) { calls.push_back(on ? "VSync on" : "VSync off"); }
    void PlayHover() { calls.push_back("PlayHover"); }
    std::vector<std::string> calls;
};

// A binding finds its method by these strings, not by the C++ name. The parameter type counts too:
// a call that passes an int to Resume, which takes nothing, is dropped.
ZZ_DEFINE_COMPONENT(MenuProbe) {
    type.message("Resume", &MenuProbe::Resume);
    type.message("LoadScene", &MenuProbe::LoadScene);
    type.message("UpdateVolume", &MenuProbe::UpdateVolume);
    type.message("TextureQuality", &MenuProbe::TextureQuality);
    type.message("VSync", &MenuProbe::VSync);
    type.message("PlayHover", &MenuProbe::PlayHover);
}

namespace {

using test::UiTestWorld;

// A canvas and a menu object whose operations the controls call.
struct Menu {
    Menu() {
        GameObject* menu = ui.world.createGameObject("Menu");
        probe = menu->addComponent<MenuProbe>();
    }
    // The argument word selects what the method receives: "none" nothing, "string" the binding's
    // own stringValue, and "value" the control's new value at the time of the change.
    UiCall call(const char* method, const char* argument = "none") {
        UiCall c;
        c.target = &probe->gameObject();
        c.component = "MenuProbe";
        c.method = method;
        c.argument = argument;
        return c;
    }
    // A button covering canvas x 100..300, y 100..150: screen y 450..500.
    Button* button(UiCall c) {
        auto* b = ui.element("Button", {100, 100}, {200, 50})->addComponent<Button>();
        b->onClick().push_back(std::move(c));
        return b;
    }
    UiTestWorld ui;
    // Owned by the world inside ui, so it is valid only as long as ui lives.
    MenuProbe* probe;
};

class Controls : public ::testing::Test, protected Menu {};

TEST_F(Controls, ButtonCallsItsOperationWithTheDesignersArgument) {
    UiCall c = call("LoadScene", "string");
    c.stringValue = "Zazaredu";
    button(c);
    ui.click(150, 475);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"LoadScene Zazaredu"}));
}

TEST_F(Controls, ButtonWithoutComponentNameSendsAByNameMessage) {
    UiCall c = call("Resume");
    c.component.clear();
    button(c);
    ui.click(150, 475);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Resume"}));
}

TEST_F(Controls, ClickOnTheButtonsLabelCountsAsAClickOnTheButton) {
    Button* b = button(call("Resume"));
    GameObject* label = ui.world.createGameObject("Text", &b->transform());
    label->addComponent<Text>()->setText("Resume");
    // This is the centre of the button: x 100 + 200 / 2 and y between 450 and 500. If the label
    // kept the click to itself, no call would be recorded.
    ui.click(200, 475);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Resume"}));
}

TEST_F(Controls, NoClickWhenMissedBlockedOrSwitchedOff) {
    struct Case {
        const char* what;
        std::function<void(Menu&, Button&)> setup;
        float x, y;
    };
    const Case cases[] = {
        {"outside", [](Menu&, Button&) {}, 50, 475},
        {"not interactable", [](Menu&, Button& b) { b.setInteractable(false); }, 150, 475},
        {"switched off", [](Menu&, Button& b) { b.setEnabled(false); }, 150, 475},
        {"group not interactable",
         [](Menu& t, Button&) { t.ui.canvasObject->addComponent<CanvasGroup>()->setInteractable(false); }, 150, 475},
        {"covered by a panel",
         [](Menu& t, Button&) { t.ui.element("Panel", {0, 0}, {800, 600})->addComponent<Image>(); }, 150, 475},
    };
    // A new Menu for each case keeps one setup, such as the covering panel, from suppressing the
    // click in the next. The fixture's own canvas stays unused.
    for (const Case& c : cases) {
        Menu t;
        Button* b = t.button(t.call("Resume"));
        c.setup(t, *b);
        t.ui.click(c.x, c.y);
        EXPECT_TRUE(t.probe->calls.empty()) << c.what;
    }
}

TEST_F(Controls, PressInsideReleaseOutsideIsNoClick) {
    button(call("Resume"));
    ui.pointerAt(150, 475);
    ui.world.system<Input>().state().feedMouseButton(0, true);
    // The press needs its own frame so that it lands on the button before the pointer moves away;
    // the release then happens at x 500, past the right edge at 300.
    ui.frame();
    ui.pointerAt(500, 100);
    ui.world.system<Input>().state().feedMouseButton(0, false);
    ui.frame();
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(Controls, PointerEnteringAControlCallsItsHoverBinding) {
    Button* b = button(call("Resume"));
    b->onPointerEnter().push_back(call("PlayHover"));
    ui.pointerAt(150, 475);
    ui.frame();
    // The pointer has not moved, so this second frame must not call the hover binding again.
    ui.frame();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"PlayHover"}));
    EXPECT_TRUE(b->hovered());
}

TEST_F(Controls, FingerTapClicksLikeTheMouse) {
    button(call("Resume"));
    InputState& in = ui.world.system<Input>().state();
    in.feedTouch(1, TouchPhase::Began, 150, 475);
    // Both touch phases arrive before a single frame runs, so a tap shorter than a frame must
    // still count as a click.
    in.feedTouch(1, TouchPhase::Ended, 150, 475);
    ui.frame();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Resume"}));
}

TEST_F(Controls, SliderValueIsClampedToItsRangeAndReportsChanges) {
    auto* s = ui.element("Volume", {100, 100}, {200, 20})->addComponent<Slider>();
    s->onValueChanged().push_back(call("UpdateVolume", "value"));
    s->setMaxValue(100.0f);
    struct Case {
        float write, expected;
    };
    // 150 is cut to 100 and -5 to 0. Each of the four writes changes the stored value, so each
    // adds a call that carries the clamped number, not the written one.
    for (Case c : {Case{40, 40}, Case{150, 100}, Case{-5, 0}, Case{100, 100}}) {
        s->setValue(c.write);
        EXPECT_EQ(s->value(), c.expected) << c.write;
    }
    // "value -= value" lands exactly on the minimum; the last write above changed nothing.
    s->setValue(s->value() - 2 * s->value());
    EXPECT_EQ(s->value(), 0.0f);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"UpdateVolume 40.000000", "UpdateVolume 100.000000",
                                                      "UpdateVolume 0.000000", "UpdateVolume 100.000000",
                                                      "UpdateVolume 0.000000"}));
    s->setMinValue(10.0f);
    EXPECT_EQ(s->value(), 10.0f) << "a new range clamps the value";
}

TEST_F(Controls, DraggingASliderSetsItsValue) {
    auto* s = ui.element("Volume", {100, 100}, {200, 20})->addComponent<Slider>();
    InputState& in = ui.world.system<Input>().state();
    // The slider spans screen x 100 to 300, so x 150 gives (150 - 100) / 200 = 0.25 of the default
    // range 0 to 1.
    ui.pointerAt(150, 490);
    in.feedMouseButton(0, true);
    ui.frame();
    EXPECT_NEAR(s->value(), 0.25f, 1e-4f);
    ui.pointerAt(400, 490);  // past the end
    ui.frame();
    EXPECT_EQ(s->value(), 1.0f);
    in.feedMouseButton(0, false);
    ui.frame();
}

TEST_F(Controls, DropdownValueIsReadWrittenAndPickedByClicks) {
    // The closed box covers screen y 450..480; the open list follows below it in 30 px rows.
    auto* d = ui.element("TextureQuality", {100, 120}, {200, 30})->addComponent<Dropdown>();
    d->setOptions({"Full", "Half", "Quarter", "Eighth"});
    d->onValueChanged().push_back(call("TextureQuality", "value"));
    EXPECT_EQ(d->value(), 0);
    d->setValue(2);
    EXPECT_EQ(d->value(), 2);
    d->setValue(9);
    EXPECT_EQ(d->value(), 3);
    // Changes the value without a call, and leaves it at 1 so that picking index 2 below is a real
    // change and gets reported.
    d->setValueWithoutNotify(1);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"TextureQuality 2", "TextureQuality 3"}));
    probe->calls.clear();

    ui.click(150, 465);
    ASSERT_TRUE(d->expanded());
    // The rows cover y 480..510, 510..540 and 540..570, so 465 + 90 = 555 is the middle of the
    // third, which has index 2.
    ui.click(150, 465 + 30 * 3);  // the third option
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"TextureQuality 2"}));

    ui.click(150, 465);
    ui.click(600, 100);  // elsewhere: closes, keeps the value
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 2);
}

TEST_F(Controls, ToggleFlipsOnClickAndReportsItsState) {
    auto* t = ui.element("VSyncToogle", {100, 100}, {30, 30})->addComponent<Toggle>();
    t->onValueChanged().push_back(call("VSync", "value"));
    ui.click(110, 485);
    EXPECT_TRUE(t->isOn());
    ui.click(110, 485);
    EXPECT_FALSE(t->isOn());
    t->setIsOn(false);  // no change, no call
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"VSync on", "VSync off"}));
}

TEST_F(Controls, MissingTargetsAndOperationsDoNothing) {
    UiCall gone = call("Resume");
    GameObject* other = ui.world.createGameObject("Other");
    gone.target = other;
    // Destroyed at once, so the target is already gone when the binding is invoked below.
    ui.world.destroyImmediate(other);
    UiCall unknown = call("NoSuchOperation");
    UiCall wrongType = call("Resume");
    wrongType.component = "NoSuchComponent";
    UiCall wrongArgument = call("Resume", "int");  // Resume takes nothing
    for (const UiCall& c : {gone, unknown, wrongType, wrongArgument}) c.invoke();
    EXPECT_TRUE(probe->calls.empty());
}

}  // namespace
}  // namespace zz
