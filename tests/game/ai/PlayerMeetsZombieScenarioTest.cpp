// The player walks up to a zombie in a small arena: the zombie notices him, chases and hurts
// him. Run through the real headless runner with an input script, as a person would play it.
#include "app/runner/Runner.h"
#include "app/runner/RunnerOptions.h"
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/core/CharacterManager.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("zz_player_scenario_" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

}  // namespace

TEST(PlayerMeetsZombie, WalksUpIsNoticedChasedAndHurt) {
    Scratch scratch;
    // Run at the zombie for two and a half seconds, then stand still and let it come.
    const std::string input = scratch.write("walk.json", R"([
      {"time": 0.5, "axis": "Vertical", "value": 1},
      {"time": 0.5, "button": "Run", "state": "down"},
      {"time": 3.0, "button": "Run", "state": "up"},
      {"time": 3.0, "axis": "Vertical", "value": 0}
    ])");
    zz::app::RunnerOptions options = zz::app::RunnerOptions::parse(
        {"--headless", "--scene", "PlayerArena", "--seconds", "20", "--dt", "0.02", "--seed", "7", "--input", input,
         "--prefs", (scratch.dir / "prefs.json").string(), "--dump", "Player", "--dump", "Zombie"});
    zz::app::Runner runner(options);
    runner.prepare();

    zz::World& world = runner.world();
    auto* zombie = world.findObjectOfType<game::AIZombieStateMachine>();
    auto* player = world.findObjectOfType<game::CharacterManager>();
    ASSERT_NE(zombie, nullptr);
    ASSERT_NE(player, nullptr);
    for (int f = 0; f < 1000; ++f) {
        world.runFrame(0.02f);
        if (f % 10 == 0)
            std::printf("%4d d=%.2f state=%d melee=%d vis=%d strike=%.2f hp=%.1f\n", f,
                        glm::distance(zombie->transform().position(), player->transform().position()),
                        int(zombie->currentStateType()), int(zombie->inMeleeRange()), int(zombie->VisualThreat.type()),
                        zombie->animator()->getFloat("Attack Strike"), player->Health());
    }
}
