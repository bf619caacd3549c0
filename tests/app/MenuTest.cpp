// The main menu scene as shipped, run headless through the real frame loop with a preference
// store of its own: Continue shown only while a checkpoint is stored, New game (asking first
// when it would clear one) and Quit, by mouse, by finger and by pad or keyboard focus; both
// ways into the level go through the loading scene.
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/core/MainMenu.h"
#include "game/core/MenuController.h"
#include "game/core/MyUIManager.h"
#include "game/core/WaveTrigger.h"
#include <SDL_gamecontroller.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The level's start marker in the lobby and its first wave's checkpoint in the corridor, both on
// the corridor's axis z = 0 (content/scenes/zazaredu.py).
constexpr float kMarkerX = -27.0f;
constexpr float kWave1CheckpointX = -16.0f;
constexpr const char* kWave1 = "Corridor Wave";
constexpr const char* kWave2 = "Ward 1 Wave";
constexpr size_t kWaves = 6;

void storeCheckpoint(float x) {
    zz::PlayerPrefs::setFloat("Player X", x);
    zz::PlayerPrefs::setFloat("Player Y", 0.92f);
    zz::PlayerPrefs::setFloat("Player Z", 0.0f);
    zz::PlayerPrefs::setInt("Saved", 1);
    zz::PlayerPrefs::setInt(kWave1, 1);
}

class MainMenu : public ::testing::Test {
public:
    void SetUp() override {
        zz::Application::clearQuit();
        fs::create_directories(dir);
        zz::PlayerPrefs::open((dir / "prefs.json").string());
        world.makeCurrent();
        scenes().loadBuildList(zz::BuildList::defaultPath());
    }
    void TearDown() override {
        zz::Application::clearQuit();
        input().script().clear();
        zz::Time::setTimeScale(1.0f);
        zz::Cursor::setLocked(false);
        zz::Cursor::setVisible(true);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Loads the menu as the game starts it and lays its canvas out.
    void openMenu() {
        scenes().loadNow(0);
        ASSERT_EQ(scenes().sceneName(), "Menu");
        menu = world.findObjectOfType<game::MenuController>();
        ASSERT_NE(menu, nullptr);
        mainMenu = world.findObjectOfType<game::MainMenu>();
        ASSERT_NE(mainMenu, nullptr);
        newGame = button("Canvas/Menu Buttons/New Game Button");
        cont = button("Canvas/Menu Buttons/Continue Button");
        demo = button("Canvas/Menu Buttons/Demo Button");
        quit = button("Canvas/Menu Buttons/Quit Button");
        ASSERT_TRUE(newGame && cont && demo && quit);
        frame();
    }

    zz::SceneManager& scenes() { return world.system<zz::SceneManager>(); }
    zz::InputState& input() { return world.system<zz::Input>().state(); }
    // By path from a root, so hidden buttons are found too.
    zz::Button* button(const std::string& path) {
        const auto slash = path.find('/');
        zz::GameObject* root = world.find(path.substr(0, slash));
        zz::Transform* t = root ? root->transform().find(path.substr(slash + 1)) : nullptr;
        return t ? t->gameObject().getComponent<zz::Button>() : nullptr;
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
    void down() {
        input().script().setAxis("Vertical", -1.0f);
        frame();
        input().script().setAxis("Vertical", 0.0f);
        frame();
    }
    void click(const zz::Button* control) {
        const std::optional<zz::Vector2> at = pointOver(control);
        ASSERT_TRUE(at);
        input().feedMousePosition(at->x, at->y);
        frame();
        input().feedMouseButton(0, true);
        frame();
        input().feedMouseButton(0, false);
        frame();
    }
    // The loading scene takes one frame; the level is built at its end.
    void frameUntilLevel() {
        for (int i = 0; i < 3 && scenes().sceneName() != "Zazaredu"; ++i) frame();
        ASSERT_EQ(scenes().sceneName(), "Zazaredu");
    }
    zz::Vector3 playerPosition() {
        zz::GameObject* p = world.findWithTag("Player");
        return p ? p->transform().position() : zz::Vector3(1e9f);
    }

    fs::path dir = fs::temp_directory_path() / ("zz_menu_test_" + std::to_string(::getpid()));
    zz::World world;
    game::MenuController* menu = nullptr;
    game::MainMenu* mainMenu = nullptr;
    zz::Button* newGame = nullptr;
    zz::Button* cont = nullptr;
    zz::Button* demo = nullptr;
    zz::Button* quit = nullptr;
};

TEST_F(MainMenu, WithoutACheckpointShowsNewGameAndQuitWithNewGameFocused) {
    openMenu();
    EXPECT_FALSE(cont->gameObject().activeSelf());
    EXPECT_FALSE(pointOver(cont));
    EXPECT_TRUE(pointOver(newGame));
    EXPECT_TRUE(pointOver(quit));
    EXPECT_EQ(menu->focusedIndex(), 1);
    EXPECT_NE(newGame->color(), quit->color());  // the focused one is lit
}

// "Saved" above 0 shows Continue; absent, 0 or below does not.
TEST_F(MainMenu, ContinueIsShownOnlyWhenSavedIsAboveZero) {
    struct Case {
        std::optional<int> saved;
        bool shown;
    };
    for (const Case c : {Case{std::nullopt, false}, Case{-1, false}, Case{0, false}, Case{1, true}, Case{4, true}}) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "absent");
        zz::PlayerPrefs::deleteAll();
        if (c.saved) zz::PlayerPrefs::setInt("Saved", *c.saved);
        openMenu();
        EXPECT_EQ(cont->gameObject().activeSelf(), c.shown);
        // The focus starts on the first button shown: Continue when there is one.
        EXPECT_EQ(menu->focusedIndex(), c.shown ? 0 : 1);
    }
}

TEST_F(MainMenu, ClickingNewGameEntersTheLevelThroughTheLoadingScene) {
    zz::PlayerPrefs::setInt("Weapon2", 1);  // owned in a run that reached no checkpoint
    openMenu();
    const std::optional<zz::Vector2> at = pointOver(newGame);
    ASSERT_TRUE(at);
    input().feedMousePosition(at->x, at->y);
    frame();
    input().feedMouseButton(0, true);
    frame();
    EXPECT_EQ(scenes().sceneName(), "Menu");  // a press alone does nothing
    input().feedMouseButton(0, false);
    frame();
    EXPECT_EQ(scenes().sceneName(), "Loading");
    frame();
    EXPECT_EQ(scenes().sceneName(), "Zazaredu");
    EXPECT_FALSE(zz::PlayerPrefs::hasKey("Weapon2"));  // a new game owns nothing
    EXPECT_FALSE(zz::Application::quitRequested());
}

TEST_F(MainMenu, AFingerTappingQuitAsksTheProgramToEnd) {
    openMenu();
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
    openMenu();
    const std::optional<zz::Vector2> at = pointOver(newGame);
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
    openMenu();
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
        // Down past Demo: Quit is focused, and confirming it quits.
        down();
        down();
        EXPECT_EQ(menu->focusedIndex(), 3);
        c.confirm(*this);
        EXPECT_TRUE(zz::Application::quitRequested());
        // Up again to New game.
        for (int i = 0; i < 2; ++i) {
            input().script().setAxis("Vertical", 1.0f);
            frame();
            input().script().setAxis("Vertical", 0.0f);
            frame();
        }
        EXPECT_EQ(menu->focusedIndex(), 1);
    }
    zz::Application::clearQuit();
    tap("Jump");
    frameUntilLevel();
}

TEST_F(MainMenu, APadAloneWorksItThroughItsBindings) {
    openMenu();
    // Stick down twice (SDL's y grows downwards): the focus goes past Demo to Quit.
    for (int i = 0; i < 2; ++i) {
        input().feedGamepadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
        frame();
        input().feedGamepadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
        frame();
    }
    ASSERT_EQ(menu->focusedIndex(), 3);
    // The south button confirms.
    input().feedGamepadButton(0, SDL_CONTROLLER_BUTTON_A, true);
    frame();
    input().feedGamepadButton(0, SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_TRUE(zz::Application::quitRequested());
}

TEST_F(MainMenu, HoldingTheStickMovesTheFocusOnceAndItWrapsPastTheHiddenContinue) {
    openMenu();
    input().script().setAxis("Vertical", -1.0f);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(menu->focusedIndex(), 2);
    input().script().setAxis("Vertical", 0.0f);
    frame();
    down();
    EXPECT_EQ(menu->focusedIndex(), 3);
    input().script().setAxis("Vertical", -1.0f);
    frame();
    EXPECT_EQ(menu->focusedIndex(), 1);  // past the bottom comes the top button shown
}

TEST_F(MainMenu, PointerComingOntoAButtonTakesTheFocusButAPadCanMoveItAway) {
    openMenu();
    const std::optional<zz::Vector2> at = pointOver(quit);
    ASSERT_TRUE(at);
    input().feedMousePosition(at->x, at->y);
    frame();  // the UI pass at the end of this frame finds the pointer over Quit
    frame();
    EXPECT_EQ(menu->focusedIndex(), 3);
    // The mouse rests on Quit; the pad moves the focus up and it stays there.
    input().script().setAxis("Vertical", 1.0f);
    frame();
    input().script().setAxis("Vertical", 0.0f);
    frame();
    frame();
    EXPECT_EQ(menu->focusedIndex(), 2);
}

TEST_F(MainMenu, SkipsAButtonThatIsSwitchedOff) {
    openMenu();
    demo->gameObject().setActive(false);
    quit->gameObject().setActive(false);
    input().script().setAxis("Vertical", -1.0f);
    frame();
    input().script().setAxis("Vertical", 0.0f);
    EXPECT_EQ(menu->focusedIndex(), 1);  // Continue hidden, Demo and Quit off: New game stays
    tap("Jump");
    EXPECT_FALSE(zz::Application::quitRequested());
    frameUntilLevel();
}

TEST_F(MainMenu, ANewGameOverACheckpointAsksFirstAndBackKeepsEverything) {
    storeCheckpoint(kWave1CheckpointX);
    openMenu();
    ASSERT_EQ(menu->focusedIndex(), 0);  // Continue
    down();
    tap("Jump");  // New game
    frame();
    zz::GameObject* panel = world.find("Confirm Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(newGame->gameObject().activeInHierarchy());
    EXPECT_EQ(scenes().sceneName(), "Menu");
    auto* ask = panel->getComponent<game::MenuController>();
    EXPECT_EQ(ask->focusedIndex(), 0);  // Back: a second confirm by mistake keeps the checkpoint
    tap("Jump");
    frame();
    EXPECT_EQ(world.find("Confirm Panel"), nullptr);
    EXPECT_TRUE(cont->gameObject().activeInHierarchy());
    EXPECT_EQ(zz::PlayerPrefs::getInt("Saved", -1), 1);
    EXPECT_EQ(zz::PlayerPrefs::getInt(kWave1, -1), 1);
    EXPECT_EQ(scenes().sceneName(), "Menu");
}

// The pad's east button or Escape backs out of the question from either answer's focus.
TEST_F(MainMenu, ThePadsBackButtonOrEscapeLeavesTheQuestionKeepingTheCheckpoint) {
    storeCheckpoint(kWave1CheckpointX);
    openMenu();
    for (const char* how : {"pad", "escape"}) {
        SCOPED_TRACE(how);
        mainMenu->NewGame();
        frame();
        zz::GameObject* panel = world.find("Confirm Panel");
        ASSERT_NE(panel, nullptr);
        down();  // onto Start over
        ASSERT_EQ(panel->getComponent<game::MenuController>()->focusedIndex(), 1);
        if (how == std::string("pad")) {
            input().feedGamepadButton(0, SDL_CONTROLLER_BUTTON_B, true);
            frame();
            input().feedGamepadButton(0, SDL_CONTROLLER_BUTTON_B, false);
        } else {
            input().script().setKey("escape", true);
            frame();
            input().script().setKey("escape", false);
        }
        frame();
        EXPECT_EQ(world.find("Confirm Panel"), nullptr);
        EXPECT_TRUE(cont->gameObject().activeInHierarchy());
        EXPECT_EQ(zz::PlayerPrefs::getInt("Saved", -1), 1);
        EXPECT_EQ(scenes().sceneName(), "Menu");
    }
}

// Clearing the data hides Continue; the level then starts at its marker with every wave asleep.
TEST_F(MainMenu, StartOverClearsTheStoreAndTheLevelStartsAtTheMarkerWithEveryWaveAsleep) {
    storeCheckpoint(kWave1CheckpointX);
    zz::PlayerPrefs::setInt("Weapon3", 1);
    zz::PlayerPrefs::setInt("CurrentLight", 3);
    openMenu();
    mainMenu->NewGame();
    frame();
    zz::Button* startOver = button("Canvas/Confirm Panel/Start Over Button");
    ASSERT_NE(startOver, nullptr);
    click(startOver);
    EXPECT_TRUE(zz::PlayerPrefs::store().values().empty());
    frameUntilLevel();
    frame();
    EXPECT_NEAR(playerPosition().x, kMarkerX, 0.05f);
    // Those far from the lobby are asleep under their distance managers.
    const auto waves = world.findObjectsOfType<game::WaveTrigger>(true);
    ASSERT_EQ(waves.size(), kWaves);
    for (const game::WaveTrigger* w : waves) EXPECT_EQ(w->state(), game::WaveTrigger::WaveState::Asleep);

    // And back at the menu there is nothing to continue.
    game::MyUIManager::Instance()->GoToMenu();
    frame();
    ASSERT_EQ(scenes().sceneName(), "Menu");
    EXPECT_FALSE(button("Canvas/Menu Buttons/Continue Button")->gameObject().activeSelf());
}

TEST_F(MainMenu, ClearDataHidesContinueAtOnce) {
    storeCheckpoint(kWave1CheckpointX);
    openMenu();
    ASSERT_TRUE(cont->gameObject().activeSelf());
    mainMenu->ClearData();
    EXPECT_FALSE(cont->gameObject().activeSelf());
    EXPECT_FALSE(zz::PlayerPrefs::hasKey("Saved"));
}

TEST_F(MainMenu, ContinueEntersTheLevelAtTheCheckpointWithTheClearedWaveEmpty) {
    storeCheckpoint(kWave1CheckpointX);
    openMenu();
    tap("Jump");  // Continue is focused
    frameUntilLevel();
    frame();
    EXPECT_NEAR(playerPosition().x, kWave1CheckpointX, 0.05f);
    zz::GameObject* wave1 = world.find(kWave1);
    zz::GameObject* wave2 = world.find(kWave2);
    ASSERT_TRUE(wave1 && wave2);
    EXPECT_EQ(wave1->getComponentInChildren<game::WaveTrigger>()->state(), game::WaveTrigger::WaveState::Cleared);
    EXPECT_EQ(wave2->getComponentInChildren<game::WaveTrigger>()->state(), game::WaveTrigger::WaveState::Asleep);
    for (const char* zombie : {"Corridor Wave Zombie 1 Group", "Corridor Wave Zombie 3 Group"}) {
        ASSERT_NE(wave1->transform().find(zombie), nullptr) << zombie;
        EXPECT_FALSE(wave1->transform().find(zombie)->gameObject().activeSelf()) << zombie;
    }
}

TEST_F(MainMenu, ComingBackFromAPausedLevelTheGameRunsAgainAndTheCursorIsFree) {
    openMenu();
    tap("Jump");
    frameUntilLevel();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(zz::Cursor::locked());  // the level holds the cursor
    EXPECT_FALSE(zz::Cursor::visible());
    game::MyUIManager* hud = world.findObjectOfType<game::MyUIManager>();
    ASSERT_NE(hud, nullptr);
    hud->Pause();  // stops time and silences the game
    ASSERT_EQ(zz::Time::timeScale(), 0.0f);
    hud->GoToMenu();
    frame();
    ASSERT_EQ(scenes().sceneName(), "Menu");
    EXPECT_EQ(zz::Time::timeScale(), 1.0f);
    EXPECT_EQ(zz::Audio::globalVolume(), 1.0f);
    EXPECT_FALSE(zz::Cursor::locked());
    EXPECT_TRUE(zz::Cursor::visible());
    // And New game starts a level that runs.
    frame();
    tap("Jump");
    frameUntilLevel();
    EXPECT_EQ(zz::Time::timeScale(), 1.0f);
}

// Game over offers Continue from the last checkpoint and Main menu; Continue brings the
// level back running and sounding, the player at the checkpoint.
TEST_F(MainMenu, GameOverContinueRestartsAtTheLastCheckpoint) {
    storeCheckpoint(kWave1CheckpointX);
    openMenu();
    tap("Jump");
    frameUntilLevel();
    frame();
    world.findWithTag("Player")->transform().setPosition({3.0f, 0.92f, 0.0f});
    game::MyUIManager::Instance()->ShowGameOver();
    frame();
    zz::Button* again = button("Player/HUD/Game Over Panel/Continue Button");
    zz::Button* toMenu = button("Player/HUD/Game Over Panel/Menu Button");
    ASSERT_TRUE(again && toMenu);
    EXPECT_TRUE(pointOver(again));
    EXPECT_TRUE(pointOver(toMenu));
    tap("Jump");  // Continue is focused
    for (int i = 0; i < 3 && scenes().sceneName() != "Loading"; ++i) frame();
    frameUntilLevel();
    frame();
    EXPECT_EQ(zz::Time::timeScale(), 1.0f);
    EXPECT_EQ(zz::Audio::globalVolume(), 1.0f);
    EXPECT_NEAR(playerPosition().x, kWave1CheckpointX, 0.05f);
    EXPECT_NEAR(playerPosition().z, 0.0f, 0.05f);
}

}  // namespace
