// The Arena with a horde: the scene file's three zombies, the player, and 97 more zombies
// copied from its patrolling one (a third of them idle first, the rest patrolling the four
// waypoints from a random one, in random order), run headless for 60 s of game time at 60
// frames per second. The figure that matters is wall seconds per simulated second
// ("wall_s_per_game_s"); the goal is within twice the horde benchmark's figure for 200
// zombies, measured on the same core in the same run.
//
//   ZZ_PROFILE=1          a table of the frame's stages at the end
//   ZZ_SWITCHES=FILE      every zombie state switch written to FILE
//   ZZ_CONTENT_DIR=DIR    the content folder (default: this source tree's)
//   ZZ_ORDERED_PATROL=1   patrols walk their waypoints in order (no random draws inside
//                         trigger callbacks, so the order of one step's callbacks cannot
//                         change what the zombies decide)
//   ZZ_GAME_SECONDS=S     a shorter (or longer) run than 60 s (under callgrind, say)
//   ZZ_ANIMATION_LOD=N    the added zombies pose their bones every N-th frame while out of
//                         view (the animator's lodInterval; without it, the prefab's own)
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Profiler.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIZombieStateMachine.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
        // ZZ_ORDERED_PATROL=1: waypoints in order, so no random draw depends on the order in
        // which one step's trigger callbacks reach the zombies.
        machine["_randomPatrol"] = std::getenv("ZZ_ORDERED_PATROL") == nullptr;
        machine["_currentWaypoint"] = placed % 4;
        if (const char* lod = std::getenv("ZZ_ANIMATION_LOD")) zombie["Animator"]["lodInterval"] = std::atoi(lod);
        objects.push_back(std::move(group));
        ++placed;
    }
    return scene;
}

// Every state switch of the run, in the order they happened, then each zombie's latest ones
// with their times: two builds that decide alike write the same file.
void writeSwitches(zz::World& world, const char* path) {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : zz::Log::lines())
        if (line.rfind("AI ", 0) == 0) out << line << '\n';
    for (game::AIZombieStateMachine* z : world.findObjectsOfType<game::AIZombieStateMachine>())
        for (const game::AIStateSwitch& s : z->stateSwitches())
            out << z->gameObject().name() << ' ' << s.time << ' ' << static_cast<int>(s.from) << "->"
                << static_cast<int>(s.to) << ' ' << s.reason << '\n';
}

void arenaHorde(benchmark::State& state) {
    // $ZZ_CONTENT_DIR runs an older content tree (to compare before and after a content change
    // in one run, with the older build's libraries on LD_LIBRARY_PATH).
    const char* contentDir = std::getenv("ZZ_CONTENT_DIR");
    zz::Assets::setContentDir(contentDir && *contentDir ? contentDir : ZZ_CONTENT_DIR);
    zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
    const int extra = static_cast<int>(state.range(0));
    const json scene = hordeArena(extra);
    constexpr float kFrame = 1.0f / 60.0f;
    constexpr int kStalledFrames = 600;
    const char* seconds = std::getenv("ZZ_GAME_SECONDS");
    const double kGameSeconds = seconds && std::atof(seconds) > 0.0 ? std::atof(seconds) : 60.0;
    // ZZ_PROFILE=1 prints where the time went (the timers cost a little themselves);
    // ZZ_SWITCHES=FILE writes the zombies' state switches there.
    const bool profile = std::getenv("ZZ_PROFILE") != nullptr;
    const char* switches = std::getenv("ZZ_SWITCHES");
    game::AIStateMachine::setTraceStateSwitches(switches != nullptr);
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
        zz::Profiler::setEnabled(profile);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        const double end = world->clock().time + kGameSeconds;
        // The player can die under a hundred zombies: the game-over panel stops time, and a loop
        // waiting for game time would then never end.
        int stalled = 0;
        while (world->clock().time + 1e-6 < end && stalled < kStalledFrames) {
            const double before = world->clock().time;
            world->runFrame(kFrame);
            stalled = world->clock().time > before ? 0 : stalled + 1;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.PauseTiming();
        if (profile) std::fputs(zz::Profiler::table().c_str(), stderr);
        zz::Profiler::setEnabled(false);
        if (switches) writeSwitches(*world, switches);
        if (stalled >= kStalledFrames) {
            state.SkipWithError("game time stopped (the player died?): no figure");
            world.reset();
            break;
        }
        world.reset();
        state.ResumeTiming();
    }
    state.counters["zombies"] = zombies;
    state.counters["wall_s_per_game_s"] = wall / (kGameSeconds * static_cast<double>(state.iterations()));
}

// 97 more: the horde of 100; 5 more: a wave-sized group of 8, all awake.
BENCHMARK(arenaHorde)->Arg(97)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
