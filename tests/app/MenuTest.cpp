// The main menu scene as shipped, run headless through the real frame loop: its buttons by
// mouse, by finger and by pad or keyboard focus, "Play" loading the Arena at the end of the
// frame and "Quit" asking the program to end.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/core/MenuController.h"
#include "game/core/MyUIManager.h"
#include <SDL_gamecontroller.h>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

class MainMenu : public ::testing::Test {
public:
    void SetUp() override {
        zz::Application::clearQuit();
        world.makeCurrent();
        scenes().loadBuildList(zz::BuildList::defaultPath());
        scenes().loadNow(0);
        ASSERT_EQ(scenes().sceneName(), "Menu");
        menu = world.findObjectOfType<game::MenuController>();
        ASSERT_NE(menu, nullptr);
        play = button("Play Button");
        quit = button("Quit Button");
        world.runFrame(1.0f / 60.0f);  // lays the canvas out
    }
    void TearDown() override {
        zz::Application::clearQuit();
        input().script().clear();
    }

    zz::SceneManager& scenes() { return world.system<zz::SceneManager>(); }
    zz::InputState& input() { return world.system<zz::Input>().state(); }
    zz::Button* button(const char* name) {
        zz::GameObject* o = world.find(name);
        return o ? o->getComponent<zz::Button>() : nullptr;
    }
    // A screen point (pixels from the top-left) over the control, searched on the last layout.
    std::optional<zz::Vector2> pointOver(const zz::Button* control) {
        zz::UiSystem& ui = world.system<zz::UiSystem>();
        const zz::Vector2 screen = ui.screenSize();
        for (float y = 2; y < screen.y; y += 4)
            for (float x = 2; x < screen.x; x += 4)
                if (ui.controlAt({x, y}) == control) return zz::Vector2(x, y);
        return std::nullopt;
    }
    void frame() { world.runFrame(1.0f / 60.0f); }
    void tap(const char* button) {
        input().script().setButton(button, true);
        frame();
        input().script().setButton(button, false);
    }

    zz::World world;
    game::MenuController* menu = nullptr;
    zz::Button* play = nullptr;
    zz::Button* quit = nullptr;
};

TEST_F(MainMenu, ShowsPlayAndQuitWithPlayFocused) {
    ASSERT_NE(play, nullptr);
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(pointOver(play));
    EXPECT_TRUE(pointOver(quit));
    EXPECT_EQ(menu->focusedIndex(), 0);
    EXPECT_NE(play->color(), quit->color());  // the focused one is lit
}

TEST_F(MainMenu, ClickingPlayLoadsTheArenaAtTheEndOfThatFrame) {
    const std::optional<zz::Vector2> at = pointOver(play);
    ASSERT_TRUE(at);
    input().feedMousePosition(at->x, at->y);
    frame();
    input().feedMouseButton(0, true);
    frame();
    EXPECT_EQ(scenes().sceneName(), "Menu");  // a press alone does nothing
    input().feedMouseButton(0, false);
    frame();
    EXPECT_EQ(scenes().sceneName(), "Arena");
    EXPECT_FALSE(scenes().loadPending());
    EXPECT_FALSE(zz::Application::quitRequested());
}

TEST_F(MainMenu, AFingerTappingQuitAsksTheProgramToEnd) {
    const std::optional<zz::Vector2> at = pointOver(quit);
    ASSERT_TRUE(at);
    input().feedTouch(7, zz::TouchPhase::Began, at->x, at->y);
    frame();
    EXPECT_FALSE(zz::Application::quitRequested());
    input().feedTouch(7, zz::TouchPhase::Ended, at->x, at->y);
    frame();
    EXPECT_TRUE(zz::Application::quitRequested());
    EXPECT_EQ(scenes().sceneName(), "Menu");
}

TEST_F(MainMenu, ReleasingThePointerOffTheButtonDoesNotClick) {
    const std::optional<zz::Vector2> at = pointOver(play);
    ASSERT_TRUE(at);
    input().feedMousePosition(at->x, at->y);
    input().feedMouseButton(0, true);
    frame();
    input().feedMousePosition(2, 2);
    frame();
    input().feedMouseButton(0, false);
    frame();
    frame();
    EXPECT_EQ(scenes().sceneName(), "Menu");
}

TEST_F(MainMenu, PadOrKeyboardConfirmClicksTheFocusedButton) {
    struct Case {
        const char* name;
        std::function<void(MainMenu&)> confirm;
    };
    // "Jump" is the pad's south button (and the space bar); Enter is the keyboard's confirm.
    const Case cases[] = {
        {"Jump", [](MainMenu& m) { m.tap("Jump"); }},
        {"Enter", [](MainMenu& m) {
             m.input().script().setKey("return", true);
             m.frame();
             m.input().script().setKey("return", false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zz::Application::clearQuit();
        // Down once: Quit is focused, and confirming it quits.
        input().script().setAxis("Vertical", -1.0f);
        frame();
        input().script().setAxis("Vertical", 0.0f);
        frame();
        EXPECT_EQ(menu->focusedIndex(), 1);
        c.confirm(*this);
        EXPECT_TRUE(zz::Application::quitRequested());
        // Up again to Play.
        input().script().setAxis("Vertical", 1.0f);
        frame();
        input().script().setAxis("Vertical", 0.0f);
        frame();
        EXPECT_EQ(menu->focusedIndex(), 0);
    }
    zz::Application::clearQuit();
    tap("Jump");
    EXPECT_EQ(scenes().sceneName(), "Arena");
}

TEST_F(MainMenu, APadAloneWorksItThroughItsBindings) {
    // Stick down (SDL's y grows downwards): the focus goes to Quit.
    input().feedGamepadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
    frame();
    input().feedGamepadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
    frame();
    ASSERT_EQ(menu->focusedIndex(), 1);
    // The south button confirms.
    input().feedGamepadButton(0, SDL_CONTROLLER_BUTTON_A, true);
    frame();
    input().feedGamepadButton(0, SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_TRUE(zz::Application::quitRequested());
}

TEST_F(MainMenu, HoldingTheStickMovesTheFocusOnceAndItWrapsAround) {
    input().script().setAxis("Vertical", -1.0f);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(menu->focusedIndex(), 1);
    input().script().setAxis("Vertical", 0.0f);
    frame();
    input().script().setAxis("Vertical", -1.0f);
    frame();
    EXPECT_EQ(menu->focusedIndex(), 0);  // past the bottom comes the top
}

TEST_F(MainMenu, PointerComingOntoAButtonTakesTheFocusButAPadCanMoveItAway) {
    const std::optional<zz::Vector2> at = pointOver(quit);
    ASSERT_TRUE(at);
    input().feedMousePosition(at->x, at->y);
    frame();  // the UI pass at the end of this frame finds the pointer over Quit
    frame();
    EXPECT_EQ(menu->focusedIndex(), 1);
    // The mouse rests on Quit; the pad moves the focus up and it stays there.
    input().script().setAxis("Vertical", 1.0f);
    frame();
    input().script().setAxis("Vertical", 0.0f);
    frame();
    frame();
    EXPECT_EQ(menu->focusedIndex(), 0);
}

TEST_F(MainMenu, SkipsAButtonThatIsSwitchedOff) {
    quit->gameObject().setActive(false);
    input().script().setAxis("Vertical", -1.0f);
    frame();
    input().script().setAxis("Vertical", 0.0f);
    EXPECT_EQ(menu->focusedIndex(), 0);
    tap("Jump");
    EXPECT_FALSE(zz::Application::quitRequested());
    EXPECT_EQ(scenes().sceneName(), "Arena");
}

TEST_F(MainMenu, ComingBackFromAPausedLevelTheGameRunsAgainAndTheCursorIsFree) {
    tap("Jump");
    ASSERT_EQ(scenes().sceneName(), "Arena");
    for (int i = 0; i < 3; ++i) frame();
    game::MyUIManager* hud = world.findObjectOfType<game::MyUIManager>();
    ASSERT_NE(hud, nullptr);
    zz::Cursor::setLocked(true);
    zz::Cursor::setVisible(false);
    hud->Pause();  // stops time and silences the game
    ASSERT_EQ(zz::Time::timeScale(), 0.0f);
    hud->GoToMenu();
    frame();
    ASSERT_EQ(scenes().sceneName(), "Menu");
    EXPECT_EQ(zz::Time::timeScale(), 1.0f);
    EXPECT_EQ(zz::Audio::globalVolume(), 1.0f);
    EXPECT_FALSE(zz::Cursor::locked());
    EXPECT_TRUE(zz::Cursor::visible());
    // And Play starts a level that runs.
    frame();
    tap("Jump");
    EXPECT_EQ(scenes().sceneName(), "Arena");
    EXPECT_EQ(zz::Time::timeScale(), 1.0f);
}

}  // namespace
