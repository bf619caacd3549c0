#include "PlayerRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "game/core/MyUIManager.h"
#include <gtest/gtest.h>

using game::MyUIManager;
using playertest::PlayerRig;

namespace {
bool active(PlayerRig& rig, const char* path) { return rig.child(path)->activeSelf(); }
}  // namespace

TEST(MyUIManager, IsTheInstanceAndStartsWithEveryPanelClosed) {
    PlayerRig rig;
    EXPECT_EQ(MyUIManager::Instance(), rig.child("HUD")->getComponent<MyUIManager>());
    EXPECT_FALSE(active(rig, "HUD/Pause Panel"));
    EXPECT_FALSE(active(rig, "HUD/Game Over Panel"));
    EXPECT_FALSE(active(rig, "HUD/End Game Panel"));
}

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

    rig.child("HUD")->sendMessage("Resume");  // what the panel's button does
    EXPECT_FALSE(active(rig, "HUD/Pause Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 1.0f);
}

// A press lasts one frame; at any frame rate, with or without a physics step in that frame,
// every press opens the panel.
TEST(MyUIManager, EveryPauseIsTakenWhateverTheFrameRate) {
    for (float rate : {144.0f, 50.0f, 30.0f, 17.0f}) {
        SCOPED_TRACE(rate);
        PlayerRig rig;
        for (int press = 0; press < 5; ++press) {
            SCOPED_TRACE(press);
            rig.input().setButton("Pause", true);
            rig.world.runFrame(1.0f / rate);
            rig.input().setButton("Pause", false);
            EXPECT_TRUE(active(rig, "HUD/Pause Panel"));
            EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
            rig.child("HUD")->sendMessage("Resume");
            rig.world.runFrame(1.0f / rate);
        }
    }
}

TEST(MyUIManager, GameOverTwiceStaysOverAndSilent) {
    PlayerRig rig;
    MyUIManager::Instance()->ShowGameOver();
    MyUIManager::Instance()->ShowGameOver();
    EXPECT_TRUE(active(rig, "HUD/Game Over Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 0.0f);
}

TEST(MyUIManager, EndOfGameStopsTimeButKeepsTheSound) {
    PlayerRig rig;
    MyUIManager::Instance()->EndgameTrigger();
    EXPECT_TRUE(active(rig, "HUD/End Game Panel"));
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 1.0f);
}

TEST(MyUIManager, GoToMenuAsksForTheFirstSceneAndLeavesTimeAlone) {
    PlayerRig rig;
    MyUIManager::Instance()->ShowGameOver();
    zz::SceneManager& scenes = rig.world.system<zz::SceneManager>();
    MyUIManager::Instance()->GoToMenu();
    EXPECT_EQ(scenes.pendingIndex(), 0);
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
}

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
        ASSERT_EQ(scenes.pendingIndex(), -1);
        zz::GameObject* button = rig.child(menu);
        ASSERT_NE(button, nullptr) << menu;
        button->getComponent<zz::Button>()->click();
        EXPECT_EQ(scenes.pendingIndex(), 0) << menu;
    }
}
