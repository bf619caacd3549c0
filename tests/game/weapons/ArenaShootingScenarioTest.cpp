// The Arena through the real headless runner, as a tester would play it: the player walks
// towards the idle zombie, aims and holds the trigger. Checked on the dumped player, gun and
// zombie and on the AI's own account of what happened.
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
    fs::path dir = fs::temp_directory_path() / ("zz_arena_shooting_" + std::to_string(::getpid()));
    json report;

    ArenaRun() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ArenaRun() { fs::remove_all(dir); }

    void run(const std::string& seconds, const std::string& inputScript) {
        std::ofstream(dir / "input.json") << inputScript;
        std::vector<std::string> args = {"--headless", "--scene", "Arena", "--seconds", seconds, "--dt", "0.02",
                                         "--seed", "1", "--ai-debug", "--prefs", (dir / "prefs.json").string(),
                                         "--input", (dir / "input.json").string(), "--dump", "Player", "--dump",
                                         "Pistol", "--dump", "Zombie Idle"};
        zz::app::Runner runner(zz::app::RunnerOptions::parse(args));
        runner.prepare();
        ASSERT_EQ(runner.runHeadless(), 0);
        report = runner.report();
    }
    const json& object(const std::string& name) const {
        for (const json& o : report["objects"])
            if (o["name"] == name) return o;
        static const json none;
        return none;
    }
    bool logged(const std::string& line) const {
        const json& log = report["log"];
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST(ArenaShootingScenario, AimedFireAtTheIdleZombieKillsItAndCostsTheCartridgesFired) {
    ArenaRun arena;
    // Three seconds' walk towards the zombie, aim, then two seconds of held fire.
    arena.run("8", R"([
      {"time": 0.5, "axis": "Vertical", "value": 1}, {"time": 3.5, "axis": "Vertical", "value": 0},
      {"time": 3.6, "button": "Aim", "state": "down"},
      {"time": 5.0, "button": "Fire1", "state": "down"}, {"time": 7.0, "button": "Fire1", "state": "up"}])");

    const json& gun = arena.object("Pistol")["components"]["genericShooter"];
    const json& selector = arena.object("Player")["components"]["weaponselector"];
    const json& zombie = arena.object("Zombie Idle")["components"]["AIZombieStateMachine"];
    ASSERT_FALSE(gun.is_null());
    ASSERT_FALSE(zombie.is_null());

    // Two seconds at one shot per fire clip: the pistol's clip of 12 is down by as many.
    const int fired = 12 - gun["_currentAmmo"].get<int>();
    EXPECT_GE(fired, 6);
    EXPECT_LE(fired, 8);
    EXPECT_EQ(gun["_ammo"], 24) << "no reload was needed";
    EXPECT_EQ(selector["currentammo"], gun["_currentAmmo"]) << "the HUD shows the clip";
    EXPECT_EQ(selector["WeaponsAmmo"][0], 24);

    // Each hit took 34; the killing one threw it down.
    EXPECT_EQ(zombie["_health"], 0);
    EXPECT_TRUE(arena.logged("AI Zombie Idle: Idle -> None (knocked down)")) << arena.report["log"].dump(1);
    EXPECT_TRUE(arena.logged("AI Zombie Idle: None -> Dead (health reached 0)"));
}

TEST(ArenaShootingScenario, TheIdleZombieHearsTheShotThatTheWalkAloneDoesNotMake) {
    // A walk up to some eight metres of the idle zombie, a look at the floor, then (or not) a
    // single shot into it.
    const std::string walk = R"([
      {"time": 0.5, "axis": "Vertical", "value": 1}, {"time": 6.0, "axis": "Vertical", "value": 0},
      {"time": 6.5, "mouse": "Mouse Y", "value": -400})";
    const std::string shot = R"(,
      {"time": 7.0, "button": "Fire1", "state": "down"}, {"time": 7.05, "button": "Fire1", "state": "up"})";
    const std::string alerted = "AI Zombie Idle: Idle -> Alerted (Idle returned Alerted: hears a noise)";
    for (bool shoot : {false, true}) {
        ArenaRun arena;
        arena.run("9", walk + (shoot ? shot : std::string()) + "]");
        const json& gun = arena.object("Pistol")["components"]["genericShooter"];
        EXPECT_EQ(gun["_currentAmmo"], shoot ? 11 : 12);
        const json& zombie = arena.object("Zombie Idle")["components"]["AIZombieStateMachine"];
        EXPECT_EQ(zombie["_health"], 100) << "the shot went into the floor";
        EXPECT_EQ(arena.logged(alerted), shoot) << arena.report["log"].dump(1);
    }
}

}  // namespace
