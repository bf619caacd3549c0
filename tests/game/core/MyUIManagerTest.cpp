/*
 * Drives the in-game HUD from outside: a test builds a player rig, feeds it input or calls the
 * manager directly, runs frames, and then reads which panels are open, the time scale, the global
 * volume and the scene that was asked for. Stopped time is the thread through most of it, since
 * physics steps and the saved notice's timer halt with it while the panels' menus must go on
 * working. The rig's frames are 0.02 s long, which is what the frame counts below rest on.
 * PanelHand, further down, works the menus by stick, key or touch.
 */
#include "PlayerRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/MenuController.h"
#include <functional>
#include <optional>
#include "game/core/MyUIManager.h"
#include <gtest/gtest.h>

using game::MyUIManager;
using playertest::PlayerRig;

namespace {
// Reads the object's own flag, not whether its parents are active too. The path must exist,
// because the result of child() is dereferenced unchecked.
bool active(PlayerRig& rig, const char* path) { return rig.child(path)->activeSelf(); }
}  // namespace

TEST(MyUIManager, IsTheInstanceAndStartsWithEveryPanelClosed) {
    PlayerRig rig;
    EXPECT_EQ(MyUIManager::Instance(), rig.child("HUD")->getComponent<MyUIManager>());
    EXPECT_FALSE(active(rig, "HUD/Pause Panel"));
    EXPECT_FALSE(active(rig, "HUD/Game Over Panel"));
    EXPECT_FALSE(active(rig, "HUD/End Game Panel"));
}

// Health is out of 100. At 37.4 the fill keeps the fraction, 0.374, while the text is rounded to
// "37%".
TEST(MyUIManager, TheBarShowsHealthAsAWholePercentage) {
    PlayerRig rig;
    zz::ProgressBar* bar = rig.child("HUD/Health Bar")->getComponent<zz::ProgressBar>();
    rig.character->setHealth(37.4f);
    rig.frame();
    EXPECT_NEAR(bar->fillAmount(), 0.374f, 1e-6f);
    EXPECT_EQ(bar->text()->text(), "37%");
    rig.character->setHealth(100.0f);
    rig.frame();
    EXPECT_EQ(bar->text()->text(), "100%");
}

// The HUD keeps the bar in step by itself, in its physics step, even with the character
// manager's own writing of the same bar taken away.
TEST(MyUIManager, TheHudKeepsItsOwnBarInStep) {
    PlayerRig rig;
    // The bar field is found by its name in the type's field table and overwritten with a JSON
    // null, as a scene file could do. Renaming the field makes the assertion below fail instead of
    // leaving the character manager writing the bar unnoticed.
    const zz::FieldInfo* f = rig.character->type().findField("_healthBar");
    ASSERT_NE(f, nullptr);
    zz::LoadContext ctx;
    f->read(*rig.character, nlohmann::json(nullptr), ctx);
    zz::ProgressBar* bar = rig.child("HUD/Health Bar")->getComponent<zz::ProgressBar>();
    rig.character->setHealth(37.4f);
    rig.frame();
    EXPECT_NEAR(bar->fillAmount(), 0.374f, 1e-6f);
    EXPECT_EQ(bar->text()->text(), "37%");
    // 62.5 is exact in binary, so this is a true tie; rounding halves up would show 63%.
    rig.character->setHealth(62.5f);
    rig.frame();
    EXPECT_EQ(bar->text()->text(), "62%");  // halves to the even neighbour
}

TEST(MyUIManager, PauseStopsTimeAndSoundAndResumeBringsThemBack) {
    PlayerRig rig;
    rig.press("Pause");
    EXPECT_TRUE(active(rig, "HUD/Pause Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 0.0f);

    // With time stopped there are no physics steps, so the button cannot close the panel.
    rig.frame();
    rig.press("Pause");
    EXPECT_TRUE(active(rig, "HUD/Pause Panel"));

    // The message finds its handler by name, so Resume has to keep that name for this and for
    // whatever else sends it.
    rig.child("HUD")->sendMessage("Resume");  // what the panel's button does
    EXPECT_FALSE(active(rig, "HUD/Pause Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 1.0f);
}

// A press lasts one frame; at any frame rate, with or without a physics step in that frame,
// every press opens the panel.
TEST(MyUIManager, EveryPauseIsTakenWhateverTheFrameRate) {
    // A frame lasts about 6.9 ms at 144 and about 58.8 ms at 17, so a press may fall in a frame
    // with no physics step or in one with several.
    for (float rate : {144.0f, 50.0f, 30.0f, 17.0f}) {
        SCOPED_TRACE(rate);
        PlayerRig rig;
        for (int press = 0; press < 5; ++press) {
            SCOPED_TRACE(press);
            // The button is set by hand, not through rig.press, because the frame has to have the
            // length under test.
            rig.input().setButton("Pause", true);
            rig.world.runFrame(1.0f / rate);
            rig.input().setButton("Pause", false);
            EXPECT_TRUE(active(rig, "HUD/Pause Panel"));
            EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
            // Time must run again before the next round, since a Pause press made with time
            // stopped would not be a fresh opening of the panel. The frame after it also lets the
            // button be seen as released.
            rig.child("HUD")->sendMessage("Resume");
            rig.world.runFrame(1.0f / rate);
        }
    }
}

// The second call must not act as a toggle: the panel stays open, and time and sound stay at zero.
TEST(MyUIManager, GameOverTwiceStaysOverAndSilent) {
    PlayerRig rig;
    MyUIManager::Instance()->ShowGameOver();
    MyUIManager::Instance()->ShowGameOver();
    EXPECT_TRUE(active(rig, "HUD/Game Over Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 0.0f);
}

// Unlike pausing and game over, the ending leaves the global volume at 1.
TEST(MyUIManager, EndOfGameStopsTimeButKeepsTheSound) {
    PlayerRig rig;
    MyUIManager::Instance()->EndgameTrigger();
    EXPECT_TRUE(active(rig, "HUD/End Game Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 1.0f);
}

// No frame runs after the call, so the request is still pending and can be read as index 0. The
// time scale keeps the zero that game over gave it.
TEST(MyUIManager, GoToMenuAsksForTheFirstSceneAndLeavesTimeAlone) {
    PlayerRig rig;
    MyUIManager::Instance()->ShowGameOver();
    zz::SceneManager& scenes = rig.world.system<zz::SceneManager>();
    MyUIManager::Instance()->GoToMenu();
    EXPECT_EQ(scenes.pendingIndex(), 0);
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
}

// The notice takes one second to fade in, holds for one and fades out over one. The checks fall at
// 0.5, 1.5, 2.5 and 3.3 s. Each frame moves the alpha by about 0.02, so the tolerances allow for a
// frame or two of offset.
TEST(MyUIManager, TheSavedNoticeFadesInHoldsAndFadesOut) {
    PlayerRig rig;
    zz::CanvasGroup* group = rig.child("HUD/Saved Text")->getComponent<zz::CanvasGroup>();
    ASSERT_FLOAT_EQ(group->alpha(), 0.0f);
    MyUIManager::Instance()->ShowSaved();
    rig.frames(25);
    EXPECT_NEAR(group->alpha(), 0.5f, 0.03f);
    rig.frames(50);  // 1.5 s: fully in, still held
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    rig.frames(50);  // 2.5 s: half a second into the fade-out
    EXPECT_NEAR(group->alpha(), 0.5f, 0.05f);
    rig.frames(40);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST(MyUIManager, TheNoticeWaitHaltsWhilePaused) {
    PlayerRig rig;
    zz::CanvasGroup* group = rig.child("HUD/Saved Text")->getComponent<zz::CanvasGroup>();
    MyUIManager::Instance()->ShowSaved();
    // 60 frames are 1.2 s, which is inside the hold. The 100 frames after the pause bring game
    // time to 3.2 s, just past the end of the fade-out; a timer on real time would have finished
    // during the pause.
    rig.frames(60);
    zz::Time::setTimeScale(0.0f);
    rig.frames(200);  // four seconds of real time, none of game time
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    zz::Time::setTimeScale(1.0f);
    rig.frames(100);
    EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
}

TEST(MyUIManager, ThePanelsButtonsAreBoundToResumeAndGoToMenu) {
    {
        PlayerRig rig;
        MyUIManager::Instance()->Pause();
        rig.child("HUD/Pause Panel/Resume Button")->getComponent<zz::Button>()->click();
        EXPECT_FALSE(active(rig, "HUD/Pause Panel"));
        EXPECT_FLOAT_EQ(zz::Time::timeScale(), 1.0f);
    }
    for (const char* menu : {"HUD/Pause Panel/Menu Button", "HUD/Game Over Panel/Menu Button",
                             "HUD/End Game Panel/Menu Button"}) {
        PlayerRig rig;
        zz::SceneManager& scenes = rig.world.system<zz::SceneManager>();
        // -1 means that no scene has been asked for, so the 0 read after the click can only come
        // from the button.
        ASSERT_EQ(scenes.pendingIndex(), -1);
        zz::GameObject* button = rig.child(menu);
        ASSERT_NE(button, nullptr) << menu;
        button->getComponent<zz::Button>()->click();
        EXPECT_EQ(scenes.pendingIndex(), 0) << menu;
    }
}

namespace {
// Works a panel's button the way a player without a mouse would.
struct PanelHand {
    // Held by reference, so the rig has to be declared before the hand and outlive it.
    PlayerRig& rig;
    void frame() { rig.frame(); }
    // The frame with the axis back at zero separates one push from the next. A value of -1 moves
    // the focus down and 1 moves it up.
    void pushAxis(float value) {  // the stick, or the arrow keys
        rig.input().setAxis("Vertical", value);
        frame();
        rig.input().setAxis("Vertical", 0.0f);
        frame();
    }
    // The release is set but no frame runs with it, so it is first seen in the next frame.
    // Pressing the same key twice in a row would need a frame in between.
    void key(const char* name) {
        rig.input().setKey(name, true);
        frame();
        rig.input().setKey(name, false);
    }
    // Probes the screen on a grid 4 units apart, starting at 2, and returns the first point where
    // the interface itself reports the control. A control fully covered by another is therefore
    // never found, and one smaller than the grid spacing may be missed.
    std::optional<zz::Vector2> pointOver(const zz::Selectable* control) {
        zz::UiSystem& ui = rig.world.system<zz::UiSystem>();
        const zz::Vector2 screen = ui.screenSize();
        for (float y = 2; y < screen.y; y += 4)
            for (float x = 2; x < screen.x; x += 4)
                if (ui.controlAt({x, y}) == control) return zz::Vector2(x, y);
        return std::nullopt;
    }
    void tap(const zz::Button* button) {
        const std::optional<zz::Vector2> at = pointOver(button);
        // A fatal check leaves only this function; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(at);
        zz::InputState& in = rig.world.system<zz::Input>().state();
        // The touch begins and ends at one point with the same finger number, 3, in two separate
        // frames, so the interface sees a press and then a release.
        in.feedTouch(3, zz::TouchPhase::Began, at->x, at->y);
        frame();
        in.feedTouch(3, zz::TouchPhase::Ended, at->x, at->y);
        frame();
    }
};

zz::Button* button(PlayerRig& rig, const std::string& path) { return rig.child(path)->getComponent<zz::Button>(); }
}  // namespace

// With time stopped, the pause panel is worked by pad, keyboard or finger: its first button
// is focused and lit, the stick or arrows move the focus, confirming clicks it.
TEST(MyUIManager, ThePausePanelResumesByPadKeyboardOrTouch) {
    struct Case {
        const char* name;
        // Each way gets the Resume button, though only the touch needs it; the others depend on
        // where the focus is.
        std::function<void(PanelHand&, zz::Button*)> resume;
    };
    // Down and then up takes the focus from the first button to the second and back, so the
    // confirming press lands on Resume only if both moves worked.
    const Case cases[] = {
        {"pad: down, up, south button", [](PanelHand& h, zz::Button*) { h.pushAxis(-1); h.pushAxis(1); h.rig.press("Jump"); }},
        {"keyboard: down, up, enter", [](PanelHand& h, zz::Button*) { h.key("down"); h.key("up"); h.key("return"); }},
        {"touch", [](PanelHand& h, zz::Button* resume) { h.tap(resume); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        PanelHand hand{rig};
        rig.press("Pause");
        ASSERT_TRUE(active(rig, "HUD/Pause Panel"));
        rig.frame();
        auto* menu = rig.child("HUD/Pause Panel")->getComponent<game::MenuController>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->focusedIndex(), 0);
        zz::Button* resume = button(rig, "HUD/Pause Panel/Resume Button");
        zz::Button* leave = button(rig, "HUD/Pause Panel/Menu Button");
        EXPECT_NE(resume->color(), leave->color());  // the focus is visible
        EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);  // opening the panel keeps the game stopped
        c.resume(hand, resume);
        EXPECT_FALSE(active(rig, "HUD/Pause Panel"));
        // One more frame with the game running gives a leftover Jump press the chance to start a
        // jump, which the next check rules out.
        rig.frame();
        EXPECT_FALSE(rig.controller->isJumping()) << "the press that resumed is not also a jump";
        EXPECT_FLOAT_EQ(zz::Time::timeScale(), 1.0f);
        EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 1.0f);
        // Opened again, the focus starts on the first button again.
        rig.frame();
        rig.press("Pause");
        // The menu pointer from before is still good because closing the panel only deactivates
        // it.
        EXPECT_EQ(menu->focusedIndex(), 0);
    }
}

TEST(MyUIManager, ThePausePanelAndTheGameOverPanelLeaveForTheMenuWithoutAPointer) {
    struct Case {
        const char* name;
        const char* panel;
        int downs;  // to reach the menu button
    };
    // The game-over panel offers Continue first, then the menu.
    for (const Case& c : {Case{"pause", "HUD/Pause Panel", 1}, Case{"game over", "HUD/Game Over Panel", 1},
                          Case{"end of game", "HUD/End Game Panel", 0}}) {
        SCOPED_TRACE(c.name);
        PlayerRig rig;
        PanelHand hand{rig};
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        if (c.panel == std::string("HUD/Pause Panel")) rig.press("Pause");
        else if (c.panel == std::string("HUD/Game Over Panel")) MyUIManager::Instance()->ShowGameOver();
        else MyUIManager::Instance()->EndgameTrigger();
        rig.frame();
        ASSERT_TRUE(active(rig, c.panel));
        for (int i = 0; i < c.downs; ++i) hand.pushAxis(-1);
        hand.key("return");
        const zz::SceneManager& scenes = rig.world.system<zz::SceneManager>();
        // The frame inside key() may already have carried out the load, so either a pending
        // request for scene 0 or scene 0 itself counts.
        EXPECT_TRUE(scenes.pendingIndex() == 0 || scenes.sceneIndex() == 0) << scenes.sceneName();
    }
}

// Game over's first button goes back into the level from the last checkpoint, through the
// loading scene.
TEST(MyUIManager, GameOverContinueAsksForTheLoadingScene) {
    PlayerRig rig;
    PanelHand hand{rig};
    MyUIManager::Instance()->ShowGameOver();
    rig.frame();
    hand.key("return");
    zz::SceneManager& scenes = rig.world.system<zz::SceneManager>();
    const int loading = scenes.buildList().indexOf("Loading");
    // Nothing pending reads as -1, so a negative index from a missing scene could otherwise match
    // it and pass.
    ASSERT_GE(loading, 0);
    // The request may be pending, the loading scene may be up, or it may already have handed over
    // to the next scene, depending on how far the load got within the frame.
    EXPECT_TRUE(scenes.pendingIndex() == loading || scenes.sceneName() == "Loading" || scenes.sceneName() == "WaveTest")
        << scenes.sceneName();
}
