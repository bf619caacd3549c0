// The bot that plays the hospital. In the game's own process: it clears the first two waves
// through the input layer alone, the run ends, and a second run from the main menu takes
// Continue by the pad's confirm and stands at the second wave's checkpoint with both waves
// empty; a death is answered on the game-over panel as a player would, and counted. Through
// the real executable: the whole level headless from a fixed seed ends "Level completed", and
// the run's recording, replayed without the bot, ends in the very same world state, so the bot
// did nothing but press what a pad presses.
#include "app/runner/Runner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "game/bot/Autoplay.h"
#include "game/core/CharacterManager.h"
#include "game/core/MainMenu.h"
#include "game/core/MyUIManager.h"
#include "game/core/WaveTrigger.h"
#include "tests/TempDir.h"
#include "tests/app/GameRun.h"
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using game::WaveTrigger;
using zztest::GameRun;
using zztest::runGame;
using zztest::TempDir;

constexpr float kDt = 1.0f / 60.0f;
// The first two waves and where the second one's checkpoint lies (content/scenes/zazaredu.py).
constexpr const char* kWave1 = "Corridor Wave";
constexpr const char* kWave2 = "Ward 1 Wave";
constexpr float kWave2CheckpointX = -12.0f;

WaveTrigger* waveOf(zz::World& w, const char* group) {
    zz::GameObject* g = w.find(group);
    return g ? g->getComponentInChildren<WaveTrigger>(true) : nullptr;
}

// Runs frames until `done` holds or `seconds` have passed (game time, or real time while a
// panel stops the game); true when it held.
template <class Done>
bool runUntil(zz::app::Runner& runner, double seconds, Done done) {
    const zz::Clock& clock = runner.world().clock();
    const double until = clock.time + seconds, realUntil = clock.realTime + seconds;
    while (clock.time < until && clock.realTime < realUntil + 60.0) {
        if (done()) return true;
        runner.applyInput(kDt);
        runner.world().runFrame(kDt);
    }
    return done();
}

bool cleared(zz::World& w, const char* group) {
    const WaveTrigger* wave = waveOf(w, group);
    return wave && wave->state() == WaveTrigger::WaveState::Cleared;
}

TEST(Autoplay, ClearsTwoWavesThenContinueFromTheMenuStandsAtTheSecondCheckpoint) {
    zz::Application::clearQuit();
    TempDir folder;
    const std::string prefs = folder.file("prefs.json");
    {
        zz::app::Runner runner(zz::app::RunnerOptions::parse(
            {"--headless", "--scene", "Zazaredu", "--autoplay", "--prefs", prefs, "--seed", "3"}));
        runner.prepare();
        zz::World& w = runner.world();
        ASSERT_TRUE(w.system<game::Autoplay>().driving());
        ASSERT_TRUE(runUntil(runner, 300.0, [&] { return cleared(w, kWave1) && cleared(w, kWave2); }))
            << "the bot did not clear the first two waves in 300 s of game time";
        EXPECT_EQ(w.system<game::Autoplay>().deaths(), 0);
        const nlohmann::json stored = runner.report()["prefs"];
        EXPECT_EQ(stored.value("Saved", -1), 1);
        EXPECT_EQ(stored.value(kWave1, -1), 1);
        EXPECT_EQ(stored.value(kWave2, -1), 1);
        EXPECT_FLOAT_EQ(stored.value("Player X", 100.0f), kWave2CheckpointX);
    }

    // A new run from the menu, without the bot: Continue is focused, the pad's confirm takes it.
    const std::string confirm = folder.write("continue.input.json", R"([
        {"time": 0.5, "button": "Jump", "state": "down"}, {"time": 0.55, "button": "Jump", "state": "up"}])");
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--prefs", prefs, "--input", confirm, "--seconds", "3", "--seed", "3", "--dump", "Player"}));
    runner.prepare();
    ASSERT_EQ(runner.world().system<zz::SceneManager>().sceneName(), "Menu");
    ASSERT_EQ(runner.runHeadless(), 0);
    zz::World& w = runner.world();
    const nlohmann::json report = runner.report();
    ASSERT_EQ(report["scene"], "Zazaredu");
    ASSERT_EQ(report["objects"].size(), 1u);
    const nlohmann::json at = report["objects"][0]["position"];
    EXPECT_NEAR(at[0].get<double>(), kWave2CheckpointX, 0.05);
    EXPECT_NEAR(at[2].get<double>(), 0.0, 0.05);
    for (const char* group : {kWave1, kWave2}) {
        SCOPED_TRACE(group);
        WaveTrigger* wave = waveOf(w, group);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->state(), WaveTrigger::WaveState::Cleared);
        // Its zombies stay asleep, the player walking into its volume or not.
        w.findWithTag("Player")->transform().setPosition(wave->transform().position());
        runUntil(runner, 1.0, [] { return false; });
        const zz::Transform& g = w.find(group)->transform();
        int zombies = 0;
        for (const zz::Transform* child : g.children())
            if (child->gameObject().name().find("Zombie") != std::string::npos) {
                ++zombies;
                EXPECT_FALSE(child->gameObject().activeSelf()) << child->gameObject().name();
            }
        EXPECT_GE(zombies, 3);
    }
    zz::Application::clearQuit();
}

TEST(Autoplay, ADeathIsAnsweredWithContinueOnTheGameOverPanelAndCounted) {
    zz::Application::clearQuit();
    TempDir folder;
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "Zazaredu", "--autoplay", "--prefs", folder.file("prefs.json"), "--seed", "5"}));
    runner.prepare();
    zz::World& w = runner.world();
    game::Autoplay& bot = w.system<game::Autoplay>();
    ASSERT_TRUE(runUntil(runner, 120.0, [&] { return cleared(w, kWave1); }));
    // The test, not the bot, ends the player's life.
    game::CharacterManager::instance()->setHealth(0.0f);
    ASSERT_TRUE(runUntil(runner, 1.0, [] { return game::MyUIManager::Instance()->gameOverShown(); }));
    // Time stands still on the panel; the bot waits a real second, then confirms Continue.
    for (int i = 0; i < 240 && game::MyUIManager::Instance() && game::MyUIManager::Instance()->gameOverShown(); ++i) {
        runner.applyInput(kDt);
        w.runFrame(kDt);
    }
    EXPECT_EQ(bot.deaths(), 1);
    ASSERT_TRUE(runUntil(runner, 2.0, [&] {
        const game::CharacterManager* player = game::CharacterManager::instance();
        return player && player->Health() > 99.0f;
    })) << "the level did not start again";
    EXPECT_FALSE(bot.finished());
    EXPECT_TRUE(cleared(w, kWave1));
    EXPECT_NEAR(w.findWithTag("Player")->transform().position().x, -16.0f, 0.5f);  // the first checkpoint
    // And the bot plays on: on to the second wave.
    EXPECT_TRUE(runUntil(runner, 200.0, [&] { return cleared(w, kWave2); }));
    EXPECT_EQ(bot.resultLine().rfind("Level not completed: time ran out at wave 3/6", 0), 0u) << bot.resultLine();
    zz::Application::clearQuit();
}

// The menu's Demo, chosen by the pad: the bot plays the level from its start with every wave
// asleep, whatever checkpoint the player has, and that checkpoint is still there afterwards; a
// press of Pause (a person taking the pad) ends the demo, and the menu finds the store as it was.
TEST(Autoplay, TheMenusDemoPlaysFromTheStartAndLeavesThePlayersCheckpointAlone) {
    zz::Application::clearQuit();
    TempDir folder;
    const std::string prefs = folder.file("prefs.json");
    {
        zz::PreferenceStore store(prefs);
        store.setFloat("Player X", -16.0f);
        store.setFloat("Player Y", 0.92f);
        store.setFloat("Player Z", 0.0f);
        store.setInt("Saved", 1);
        store.setInt(kWave1, 1);
        ASSERT_TRUE(store.save());
    }
    // Continue is focused; down twice is Demo.
    const std::string choose = folder.write("demo.input.json", R"([
        {"time": 0.3, "axis": "Vertical", "value": -1}, {"time": 0.4, "axis": "Vertical", "value": 0},
        {"time": 0.5, "axis": "Vertical", "value": -1}, {"time": 0.6, "axis": "Vertical", "value": 0},
        {"time": 0.8, "button": "Jump", "state": "down"}, {"time": 0.85, "button": "Jump", "state": "up"}])");
    zz::app::Runner runner(zz::app::RunnerOptions::parse({"--headless", "--prefs", prefs, "--input", choose, "--seed", "3"}));
    runner.prepare();
    zz::World& w = runner.world();
    game::Autoplay& bot = w.system<game::Autoplay>();
    ASSERT_FALSE(bot.driving());
    ASSERT_TRUE(runUntil(runner, 5.0, [&] { return w.system<zz::SceneManager>().sceneName() == "Zazaredu"; }));
    ASSERT_TRUE(bot.driving());
    EXPECT_TRUE(bot.demo());
    EXPECT_EQ(waveOf(w, kWave1)->state(), WaveTrigger::WaveState::Asleep);
    EXPECT_LT(w.findWithTag("Player")->transform().position().x, -20.0f) << "the demo starts at the level's start";
    ASSERT_TRUE(runUntil(runner, 120.0, [&] { return cleared(w, kWave1); }));
    {
        zz::PreferenceStore onDisk(prefs);
        EXPECT_FLOAT_EQ(onDisk.getFloat("Player X", 100.0f), -16.0f);
        EXPECT_FALSE(onDisk.hasKey(kWave2));
    }
    // Someone presses Pause: the bot lets go.
    w.system<zz::Input>().state().script().setButton("Pause", true);
    runUntil(runner, 0.1, [&] { return game::MyUIManager::Instance()->pauseShown(); });
    w.system<zz::Input>().state().script().setButton("Pause", false);
    runUntil(runner, 0.1, [&] { return !bot.driving(); });
    EXPECT_FALSE(bot.driving());
    game::MyUIManager::Instance()->GoToMenu();
    ASSERT_TRUE(runUntil(runner, 2.0, [&] { return w.system<zz::SceneManager>().sceneName() == "Menu"; }));
    EXPECT_EQ(zz::PlayerPrefs::store().path(), prefs);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", 100.0f), -16.0f);
    EXPECT_EQ(zz::PlayerPrefs::getInt(kWave1, -1), 1);
    zz::Application::clearQuit();
}

// A demo played to the end: the end panel shows a moment, the bot takes its way back to the
// menu, and there the player's own store is open again, untouched.
TEST(Autoplay, ADemoPlayedToTheEndGoesBackToTheMenuWithThePlayersStore) {
    zz::Application::clearQuit();
    TempDir folder;
    const std::string prefs = folder.file("prefs.json");
    {
        zz::PreferenceStore store(prefs);
        store.setInt("Saved", 1);
        store.setFloat("Player X", -16.0f);
        store.setFloat("Player Y", 0.92f);
        store.setFloat("Player Z", 0.0f);
        ASSERT_TRUE(store.save());
    }
    zz::app::Runner runner(zz::app::RunnerOptions::parse({"--headless", "--prefs", prefs, "--seed", "3"}));
    runner.prepare();
    zz::World& w = runner.world();
    game::Autoplay& bot = w.system<game::Autoplay>();
    w.findObjectOfType<game::MainMenu>()->Demo();
    ASSERT_TRUE(runUntil(runner, 600.0, [&] { return bot.completed(); })) << bot.resultLine();
    EXPECT_EQ(w.system<zz::SceneManager>().sceneName(), "Zazaredu");
    ASSERT_TRUE(runUntil(runner, 10.0, [&] { return w.system<zz::SceneManager>().sceneName() == "Menu"; }));
    EXPECT_FALSE(bot.driving());
    EXPECT_EQ(zz::PlayerPrefs::store().path(), prefs);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", 100.0f), -16.0f);
    EXPECT_FALSE(zz::PlayerPrefs::hasKey("Bay Wave")) << "the demo's progress reached the player's store";
    zz::Application::clearQuit();
}

TEST(Autoplay, TheWholeLevelHeadlessIsCompletedAndItsRecordingReplaysWithoutTheBot) {
    TempDir dir;
    const GameRun run = runGame(dir, "--headless --scene Zazaredu --autoplay --seconds 1800 --seed 3 --summary --record " +
                                         dir.file("bot.json"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.lastLine(), std::regex("Level completed at [0-9]+\\.[0-9] s: waves 6/6, health "
                                                            "[0-9]+, deaths [0-9]+, shots [0-9]+")))
        << run.lastLine();
    ASSERT_NE(run.hash(), "");
    // The bot's run left the player's store alone: it kept its checkpoints in memory.
    EXPECT_FALSE(fs::exists(dir.file("data") + "/zazaredu/prefs.json"));

    const GameRun replay = runGame(dir, "--replay " + dir.file("bot.json"));
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.hash(), run.hash());
}

TEST(Autoplay, TheSameSeedGivesTheSameRunAndTheLineSaysWhereTimeRanOut) {
    TempDir dir;
    const std::string args = "--headless --scene Zazaredu --autoplay --seconds 40 --seed 11 --record " + dir.file("a.json");
    const GameRun first = runGame(dir, args);
    const GameRun second = runGame(dir, args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.lastLine(), second.lastLine());
    EXPECT_EQ(first.hash(), second.hash());
    EXPECT_EQ(first.lastLine().rfind("Level not completed: time ran out at wave ", 0), 0u) << first.lastLine();
}

}  // namespace
