// The waves played through the headless runner as the game runs them: a run of the hospital
// level walks the player from the lobby into the first wave's volume by scripted input, the woken zombies are shot
// dead through their damage entry point, and fifteen seconds later the checkpoint is stored.
// That run ends; a second run starts at the main menu with the same store, takes Continue by
// the pad's confirm button and finds the player at the checkpoint and the first wave empty.
#include "app/runner/Runner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/core/CharacterManager.h"
#include "game/core/NOX_UIFade.h"
#include "game/core/WaveTrigger.h"
#include "tests/TempDir.h"
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <string>

namespace {

using game::WaveTrigger;

// The first wave wakes in the corridor as the player leaves the lobby; its checkpoint is on the
// corridor's axis (content/scenes/zazaredu.py).
constexpr const char* kWave1 = "Corridor Wave";
constexpr const char* kWave2 = "Ward 1 Wave";
constexpr float kCheckpointX = -16.0f;
const char* const kWave1Zombies[] = {"Corridor Wave Zombie 1 Group", "Corridor Wave Zombie 2 Group",
                                     "Corridor Wave Zombie 3 Group"};

constexpr float kDt = 1.0f / 60.0f;

WaveTrigger* waveOf(zz::World& w, const char* group) {
    zz::GameObject* g = w.find(group);
    return g ? g->getComponentInChildren<WaveTrigger>() : nullptr;
}

zz::GameObject* member(zz::World& w, const char* group, const char* name) {
    zz::GameObject* g = w.find(group);
    zz::Transform* t = g ? g->transform().find(name) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

void frames(zz::app::Runner& runner, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
        runner.applyInput(kDt);
        runner.world().runFrame(kDt);
    }
}

TEST(WaveRun, ClearAWaveEndTheRunAndContinueFromTheMenuAtItsCheckpoint) {
    zz::Application::clearQuit();
    zztest::TempDir folder;
    const std::string prefs = folder.file("prefs.json");

    // Run 1: the level itself. The player runs from the lobby into the first wave's volume.
    {
        const std::string walk = folder.write("walk.input.json", R"([
            {"time": 0.2, "axis": "Vertical", "value": 1}, {"time": 0.2, "button": "Run", "state": "down"},
            {"time": 3.2, "axis": "Vertical", "value": 0}, {"time": 3.2, "button": "Run", "state": "up"}])");
        zz::app::Runner runner(zz::app::RunnerOptions::parse(
            {"--headless", "--scene", "Zazaredu", "--prefs", prefs, "--input", walk, "--seed", "7"}));
        runner.prepare();
        zz::World& w = runner.world();
        WaveTrigger* wave1 = waveOf(w, kWave1);
        WaveTrigger* wave2 = waveOf(w, kWave2);
        ASSERT_TRUE(wave1 && wave2);
        frames(runner, 1.0f);
        EXPECT_EQ(wave1->state(), WaveTrigger::WaveState::Asleep);
        frames(runner, 2.5f);
        ASSERT_EQ(wave1->state(), WaveTrigger::WaveState::Running);
        EXPECT_EQ(wave2->state(), WaveTrigger::WaveState::Asleep);

        // Every zombie of the wave is shot dead in the hips.
        auto* character = w.findObjectOfType<game::CharacterManager>();
        for (const char* name : kWave1Zombies) {
            zz::GameObject* group = member(w, kWave1, name);
            ASSERT_NE(group, nullptr) << name;
            ASSERT_TRUE(group->activeInHierarchy()) << name;
            auto* zombie = group->getComponentInChildren<game::AIZombieStateMachine>();
            auto* hips = group->getComponentInChildren<zz::Rigidbody>();
            ASSERT_TRUE(zombie && hips) << name;
            zombie->TakeDamage(hips->transform().position(), {}, 500, hips, character, 0);
            EXPECT_LE(zombie->health(), 0) << name;
        }
        frames(runner, 14.0f);
        EXPECT_EQ(wave1->state(), WaveTrigger::WaveState::Running);  // the bodies still lie there
        EXPECT_FALSE(runner.report()["prefs"].contains("Saved"));
        frames(runner, 1.5f);
        EXPECT_EQ(wave1->state(), WaveTrigger::WaveState::Cleared);
        for (const char* name : kWave1Zombies) EXPECT_EQ(member(w, kWave1, name), nullptr) << name;
        EXPECT_TRUE(member(w, "Player", "HUD/Saved Text")->getComponent<game::NOX_UIFade>()->TextIn);

        const nlohmann::json stored = runner.report()["prefs"];
        EXPECT_EQ(stored.value("Saved", -1), 1);
        EXPECT_EQ(stored.value(kWave1, -1), 1);
        EXPECT_FALSE(stored.contains(kWave2));
        EXPECT_FLOAT_EQ(stored.value("Player X", 100.0f), kCheckpointX);
        EXPECT_FLOAT_EQ(stored.value("Player Z", 100.0f), 0.0f);
    }

    // Run 2: from the main menu, Continue (focused, as a checkpoint exists) by the pad's confirm.
    const std::string confirm = folder.write("continue.input.json", R"([
        {"time": 0.5, "button": "Jump", "state": "down"}, {"time": 0.55, "button": "Jump", "state": "up"}])");
    zz::app::Runner runner(zz::app::RunnerOptions::parse(
        {"--headless", "--prefs", prefs, "--input", confirm, "--seconds", "3", "--seed", "7", "--dump", "Player"}));
    runner.prepare();
    ASSERT_EQ(runner.world().system<zz::SceneManager>().sceneName(), "Menu");
    ASSERT_EQ(runner.runHeadless(), 0);
    zz::World& w = runner.world();
    const nlohmann::json report = runner.report();
    ASSERT_EQ(report["scene"], "Zazaredu");
    ASSERT_EQ(report["objects"].size(), 1u);
    const nlohmann::json at = report["objects"][0]["position"];
    EXPECT_NEAR(at[0].get<double>(), kCheckpointX, 0.05);
    EXPECT_NEAR(at[2].get<double>(), 0.0, 0.05);

    WaveTrigger* wave1 = waveOf(w, kWave1);
    WaveTrigger* wave2 = waveOf(w, kWave2);
    ASSERT_TRUE(wave1 && wave2);
    EXPECT_EQ(wave1->state(), WaveTrigger::WaveState::Cleared);
    EXPECT_EQ(wave2->state(), WaveTrigger::WaveState::Asleep);
    // The cleared wave stays empty even with the player back in its volume.
    w.findWithTag("Player")->transform().setPosition({-16.5f, 0.92f, 0.0f});
    frames(runner, 1.0f);
    for (const char* name : kWave1Zombies) {
        ASSERT_NE(member(w, kWave1, name), nullptr) << name;
        EXPECT_FALSE(member(w, kWave1, name)->activeSelf()) << name;
    }
    EXPECT_FLOAT_EQ(runner.report()["prefs"].value("Player X", 100.0f), kCheckpointX);
    zz::Application::clearQuit();
}

}  // namespace
