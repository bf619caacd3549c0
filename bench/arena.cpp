// The Arena with a horde: the scene file's three zombies, the player, and 97 more zombies
// copied from its patrolling one (a third of them idle first, the rest patrolling the four
// waypoints from a random one, in random order), run headless for 60 s of game time at 60
// frames per second. The figure that matters is wall seconds per simulated second
// ("wall_s_per_game_s"); the goal is below 0.05.
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIZombieStateMachine.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;

bool clearOfTheLevel(float x, float z) {
    struct Spot {
        float x, z, r;
    };
    // Obstacles, the food, the scene's own zombies and the player's surroundings.
    const Spot taken[] = {{0, 16, 2.5f},  {-9, -6, 2},     {9, -4, 2.2f},   {12, 9, 2.8f},   {-6, 5.5f, 2},
                          {0, 8, 1.5f},   {10, 2, 1.5f},   {-6, 9.5f, 1.5f}, {0, -15, 8}};
    for (const Spot& s : taken)
        if (std::hypot(x - s.x, z - s.z) < s.r) return false;
    return true;
}

json hordeArena(int extraZombies) {
    std::ifstream in(zz::Assets::path("scenes/arena.json"));
    json scene = json::parse(in);
    json& objects = scene["objects"];
    json patrol;
    for (const json& o : objects)
        if (o.value("name", "") == "Zombie Patrol Group") patrol = o;
    int placed = 0;
    for (int i = 0; placed < extraZombies && i < 400; ++i) {
        const float x = -17.0f + static_cast<float>(i % 12) * 3.0f;
        const float z = -9.0f + static_cast<float>(i / 12) * 2.6f;
        if (z > 18.5f) break;
        if (!clearOfTheLevel(x, z)) continue;
        const std::string name = "Horde " + std::to_string(placed);
        // The patrol's prefab entry with its own name, place and state machine settings.
        json group = patrol;
        group["name"] = name + " Group";
        group["position"] = {x, 0, z};
        group["rotation"] = {0, static_cast<float>((placed * 97) % 360), 0};
        json& zombie = group["set"]["Zombie"];
        zombie["name"] = name;
        json& machine = zombie["AIZombieStateMachine"];
        machine["_currentStateType"] = placed % 3 == 0 ? 1 : 3;
        machine["_randomPatrol"] = true;
        machine["_currentWaypoint"] = placed % 4;
        objects.push_back(std::move(group));
        ++placed;
    }
    return scene;
}

void arenaHorde(benchmark::State& state) {
    zz::Assets::setContentDir(ZZ_CONTENT_DIR);
    zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
    const int extra = static_cast<int>(state.range(0));
    const json scene = hordeArena(extra);
    constexpr float kFrame = 1.0f / 60.0f;
    constexpr double kGameSeconds = 60.0;
    double wall = 0.0;
    int zombies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zz::Random::seed(1);
        zz::Log::clear();
        auto world = std::make_unique<zz::World>();
        world->makeCurrent();
        world->system<zz::SceneManager>().loadNow(zz::SceneFile::fromJson(scene, "arena horde"));
        world->runFrame(kFrame);  // start-up and the navigation bake are not part of the figure
        zombies = static_cast<int>(world->findObjectsOfType<game::AIZombieStateMachine>().size());
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        const double end = world->clock().time + kGameSeconds;
        while (world->clock().time + 1e-6 < end) world->runFrame(kFrame);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["zombies"] = zombies;
    state.counters["wall_s_per_game_s"] = wall / (kGameSeconds * static_cast<double>(state.iterations()));
}

BENCHMARK(arenaHorde)->Arg(97)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
