// The Arena through the real headless runner, as a tester would play it: left alone for two
// minutes, and walked up to a zombie with an input script. Checked on the log (the states' own
// lines and, with --ai-debug, every switch with its reason) and on the dumped zombies.
#include "app/runner/Runner.h"
#include "app/runner/RunnerOptions.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct ArenaRun {
    fs::path dir = fs::temp_directory_path() / ("zz_arena_scenario_" + std::to_string(::getpid()));
    json report;

    ArenaRun() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ArenaRun() { fs::remove_all(dir); }

    void run(const std::string& seconds, const std::string& inputScript = {}) {
        std::vector<std::string> args = {"--headless", "--scene", "Arena", "--seconds", seconds, "--dt", "0.02",
                                         "--seed", "1", "--ai-debug", "--prefs", (dir / "prefs.json").string(),
                                         "--dump", "Zombie Idle", "--dump", "Zombie Patrol", "--dump", "Zombie Hungry",
                                         "--dump", "Player"};
        if (!inputScript.empty()) {
            std::ofstream(dir / "input.json") << inputScript;
            args.push_back("--input");
            args.push_back((dir / "input.json").string());
        }
        zz::app::Runner runner(zz::app::RunnerOptions::parse(args));
        runner.prepare();
        ASSERT_EQ(runner.runHeadless(), 0);
        report = runner.report();
    }

    const json& log() const { return report["log"]; }
    // Index of the first log line starting with `prefix` at or after `from`; the log size if none.
    size_t find(const std::string& prefix, size_t from = 0) const {
        for (size_t i = from; i < log().size(); ++i)
            if (log()[i].get<std::string>().rfind(prefix, 0) == 0) return i;
        return log().size();
    }
    bool has(const std::string& prefix) const { return find(prefix) < log().size(); }
    size_t count(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(log().begin(), log().end(), [&](const json& l) {
            return l.get<std::string>().rfind(prefix, 0) == 0;
        }));
    }
    const json& object(const std::string& name) const {
        for (const json& o : report["objects"])
            if (o["name"] == name) return o;
        static const json none;
        return none;
    }
    const json& machine(const std::string& name) const { return object(name)["components"]["AIZombieStateMachine"]; }
};

TEST(ArenaScenario, LeftAloneTheZombiesPatrolAndTheHungryOneFeedsUntilFull) {
    ArenaRun arena;
    arena.run("120");
    ASSERT_EQ(arena.report["scene"], "Arena");

    // The states' own lines.
    EXPECT_TRUE(arena.has("Entering Patrol State"));
    const size_t reached = arena.find("Food Reached");
    ASSERT_LT(reached, arena.log().size()) << arena.log().dump(1);
    EXPECT_EQ(arena.log()[reached + 1], "Entering feeding State");
    EXPECT_FALSE(arena.has("Entering Attack State")) << "nobody came near the player";

    // Who did what, and why.
    EXPECT_TRUE(arena.has("AI Zombie Hungry: Idle -> Pursuit (Idle returned Pursuit: sees food)"));
    EXPECT_TRUE(arena.has("AI Zombie Hungry: Pursuit -> Feeding (Pursuit returned Feeding: reached the food)"));
    EXPECT_TRUE(arena.has("AI Zombie Hungry: Feeding -> Alerted (Feeding returned Alerted: full: back to the waypoint)"));
    EXPECT_TRUE(arena.has("AI Zombie Idle: Idle -> Alerted (Idle returned Alerted: idle time over"));
    EXPECT_TRUE(arena.has("AI Zombie Idle: Alerted -> Patrol"));
    EXPECT_FALSE(arena.has("AI Zombie Patrol: Patrol -> Pursuit"));
    // Corners are turned at, not handed back and forth between Patrol and Alerted every frame.
    for (const char* zombie : {"Zombie Idle", "Zombie Patrol", "Zombie Hungry"})
        EXPECT_LT(arena.count(std::string("AI ") + zombie + ":"), 40u) << zombie;

    // The dumps: the patrol got round at least one corner, the hungry zombie ate its fill (it
    // stops above 0.9 and walking costs a little since) and went back to its round.
    const json& patrol = arena.machine("Zombie Patrol");
    EXPECT_GE(patrol["_currentWaypoint"].get<int>(), 1);
    EXPECT_EQ(patrol["_currentStateType"].get<int>() == 3 || patrol["_currentStateType"].get<int>() == 2, true);
    const json& hungry = arena.machine("Zombie Hungry");
    EXPECT_GT(hungry["_satisfaction"].get<float>(), 0.85f);
    EXPECT_FALSE(hungry["_feeding"].get<bool>());
    EXPECT_EQ(arena.object("Player")["components"]["CharacterManager"]["_health"].get<float>(), 100.0f);
}

TEST(ArenaScenario, WalkingUpToTheIdleZombieStartsTheChaseAndTheAttack) {
    ArenaRun arena;
    // From the start at (0, 0, -15) straight at the idle zombie 23 m ahead, stopping 5 m short.
    arena.run("16", R"([
      {"time": 0.5, "axis": "Vertical", "value": 1},
      {"time": 9.5, "axis": "Vertical", "value": 0}
    ])");
    const size_t seen = arena.find("AI Zombie Idle: Idle -> Pursuit (Idle returned Pursuit: sees the player)");
    ASSERT_LT(seen, arena.log().size()) << arena.log().dump(1);
    const size_t attack = arena.find("AI Zombie Idle: Pursuit -> Attack (Pursuit returned Attack: the player is within melee reach)", seen);
    EXPECT_LT(attack, arena.log().size());
    EXPECT_LT(arena.find("Entering Pursuit State"), arena.find("Entering Attack State"));

    // The dumped zombie holds the player as its target and remembers the switches.
    const json& idle = arena.machine("Zombie Idle");
    EXPECT_EQ(idle["_target"]["_type"].get<int>(), 2);
    bool attacked = false;
    for (const json& s : idle["_stateSwitches"]) attacked |= s["to"].get<int>() == 4;
    EXPECT_TRUE(attacked);
}

}  // namespace
