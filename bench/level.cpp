// The hospital level, Zazaredu, as the player gets it:
//   - its load (the scene file read, its models read from disk, its objects built and started,
//     and the first frame's navigation bake), with the navigation cache cold (an empty cache
//     folder: the mesh is baked) and warm (read from the cache); counters give each stage's
//     seconds as the loading bar sees them;
//   - the simulation cost of one 60 Hz frame during its biggest wave: the ambulance bay's 8
//     zombies woken by its trigger, turned to see the player, who then walks a circle in the
//     bay and never dies (goal: under 1 ms a frame); counters give how many of
//     the 8 were in each state at the end and the fewest chasing (pursuit or attack) at a
//     sampled frame (those behind the first ring have him hidden by their fellows' bodies and
//     wait alerted until he comes round into view);
//   - the process's resident memory with every wave woken and kept alive (30 zombies; goal:
//     under 300 MB), headless and drawn in a window (llvmpipe keeps textures and buffers in the
//     process's own memory, as a phone's GPU shares its RAM);
//   - draw calls and our own CPU time per rendered frame (FrameStats) for the player's first
//     view of the level, its doors shut as loaded and every door open, and for the Arena.
// The rendered cases need a GL context (SDL's offscreen driver serves without a display).
//
//   ZZ_PROFILE=1   a table of the frame's stages after the biggest wave's run
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/LoadProgress.h"
#include "engine/core/Profiler.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/FrameStats.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/core/CharacterManager.h"
#include "game/core/ObjectManager.h"
#include "game/core/WaveTrigger.h"
#include "game/interaction/DynamicObject.h"
#include "bench/RenderedBench.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <epoxy/gl.h>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A scratch folder for the run's preference store and navigation cache, removed at the end.
struct Scratch {
    Scratch() {
        path = fs::temp_directory_path() / ("zz_bench_level_" + std::to_string(::getpid()));
        fs::create_directories(path);
        zz::PlayerPrefs::open((path / "prefs.json").string());
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void setUp() {
    zz::Assets::setContentDir(ZZ_CONTENT_DIR);
    zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
    scratch();
    zz::PlayerPrefs::store().deleteAll();  // no checkpoint: the player starts at the marker
    zz::Random::seed(1);
}

// A world with the level loaded and its first frame run (the bake), its navigation cache in
// `cache` (empty: none).
std::unique_ptr<zz::World> loadLevel(const fs::path& cache, const char* scene = "Zazaredu") {
    auto world = std::make_unique<zz::World>();
    world->makeCurrent();
    world->system<zz::NavigationSystem>().setCacheDirectory(cache);
    zz::SceneManager& scenes = world->system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    scenes.loadNow(scene);
    world->runFrame(kFrame);
    return world;
}

long residentKilobytes(const char* field = "VmRSS:") {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == field && in >> value) return value;
        in.ignore(4096, '\n');
    }
    return -1;
}

// --- load time -------------------------------------------------------------------------------

// The counter's name for a loading-bar label: the stage in brackets, or the bake. With a warm
// cache there is no bake label: reading the cached mesh counts under "starting".
std::string stageName(const std::string& label) {
    const auto open = label.find('(');
    if (open == std::string::npos) return label.rfind("Baking", 0) == 0 ? "bake" : "begin";
    return label.substr(open + 1, label.size() - open - 2);
}

void BM_LevelLoad(benchmark::State& state) {
    setUp();
    const bool warm = state.range(0) != 0;
    const fs::path cache = scratch().path / (warm ? "navmesh_warm" : "navmesh_cold");
    if (warm) loadLevel(cache);  // fills the cache once
    std::map<std::string, double> stageSeconds;
    bool fromCache = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm) fs::remove_all(cache);
        // As a fresh process finds them: nothing loaded yet, models read from disk.
        zz::Assets::clearCache();
        auto world = std::make_unique<zz::World>();
        world->makeCurrent();
        world->system<zz::NavigationSystem>().setCacheDirectory(cache);
        zz::SceneManager& scenes = world->system<zz::SceneManager>();
        scenes.loadBuildList(zz::BuildList::defaultPath());
        // Each stage's seconds: from the last report of the stage before to its own last one.
        std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> reports;
        world->system<zz::LoadProgress>().setListener([&](std::string_view label, float) {
            const auto now = std::chrono::steady_clock::now();
            if (!reports.empty() && reports.back().first == label)
                reports.back().second = now;
            else
                reports.emplace_back(std::string(label), now);
        });
        state.ResumeTiming();
        scenes.loadNow("Zazaredu");
        world->runFrame(kFrame);
        state.PauseTiming();
        for (size_t i = 1; i < reports.size(); ++i)
            stageSeconds[stageName(reports[i].first)] +=
                std::chrono::duration<double>(reports[i].second - reports[i - 1].second).count();
        fromCache = world->system<zz::NavigationSystem>().lastBake().fromCache;
        world.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    for (const auto& [name, seconds] : stageSeconds) state.counters[name + "_s"] = seconds / n;
    state.counters["navFromCache"] = fromCache ? 1 : 0;
}

// --- the biggest wave ------------------------------------------------------------------------

zz::GameObject* player(zz::World& world) { return world.findWithTag("Player"); }

void keepAlive(zz::World& world) {
    if (zz::GameObject* p = player(world))
        if (auto* health = p->getComponent<game::CharacterManager>()) health->setHealth(100.0f);
}

// Keeps him alive and walking a circle of 3 m round the bay's middle at 1 m/s, whatever the
// zombies' blows do: the wave keeps chasing him and does not push him out of the bay.
zz::Vector3 circleAt(int frame) {
    const float a = static_cast<float>(frame) * kFrame / 3.0f;
    return {-24.0f + 3.0f * std::cos(a), -4.0f + 0.92f, 0.5f + 3.0f * std::sin(a)};
}

void holdGround(zz::World& world, int frame) {
    keepAlive(world);
    if (zz::GameObject* p = player(world)) p->transform().setPosition(circleAt(frame));
}

// How many of a wave's zombies are in each state now.
std::array<int, game::kAIStateTypeCount> statesOf(zz::World& world, const std::string& group) {
    std::array<int, game::kAIStateTypeCount> n{};
    for (game::AIZombieStateMachine* z : world.findObjectsOfType<game::AIZombieStateMachine>()) {
        const zz::Transform* t = &z->transform();
        while (t && t->gameObject().name() != group) t = t->parent();
        if (t) ++n[static_cast<size_t>(z->currentStateType())];
    }
    return n;
}

int chasing(zz::World& world, const std::string& group) {
    const auto n = statesOf(world, group);
    return n[static_cast<size_t>(game::AIStateType::Pursuit)] + n[static_cast<size_t>(game::AIStateType::Attack)];
}

void BM_LevelBiggestWave(benchmark::State& state) {
    setUp();
    auto world = loadLevel(scratch().path / "navmesh_warm");
    // Into the ambulance bay's wave trigger, facing the zombies.
    zz::GameObject* p = player(*world);
    if (!p) {
        state.SkipWithError("the level has no player");
        return;
    }
    p->transform().setPosition({-16.5f, -4.0f + 0.92f, 0.0f});
    p->transform().setRotation(zz::math::euler(0.0f, -90.0f, 0.0f));
    for (int i = 0; i < 5; ++i) world->runFrame(kFrame);  // the wave wakes
    // Then into the bay, each of them turned to face him: the chase starts from what they see.
    const zz::Vector3 at = circleAt(0);
    p->transform().setPosition(at);
    for (game::AIZombieStateMachine* z : world->findObjectsOfType<game::AIZombieStateMachine>()) {
        const zz::Vector3 from = z->transform().position();
        const float yaw = glm::degrees(std::atan2(at.x - from.x, at.z - from.z));
        z->transform().setRotation(zz::math::euler(0.0f, yaw, 0.0f));
    }
    int frame = 0;
    for (; frame < 300; ++frame) {  // 5 s: they see him and come
        holdGround(*world, frame);
        world->runFrame(kFrame);
    }
    const bool profile = std::getenv("ZZ_PROFILE") != nullptr;
    zz::Profiler::setEnabled(profile);
    int frames = 0, chasingMin = 8;
    double wall = 0.0, cpu = 0.0;
    for (auto _ : state) {
        holdGround(*world, frame++);
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = zz::threadCpuMs();
        world->runFrame(kFrame);
        cpu += zz::threadCpuMs() - cpuBegin;
        wall += secondsSince(begin);
        ++frames;
        if (frames % 60 == 0) chasingMin = std::min(chasingMin, chasing(*world, "Bay Wave"));
    }
    const auto states = statesOf(*world, "Bay Wave");
    for (auto type : {game::AIStateType::Idle, game::AIStateType::Alerted, game::AIStateType::Patrol,
                      game::AIStateType::Pursuit, game::AIStateType::Attack, game::AIStateType::Feeding})
        state.counters["end_" + std::string(game::toString(type))] = states[static_cast<size_t>(type)];
    if (profile) std::fputs(zz::Profiler::table().c_str(), stderr);
    zz::Profiler::setEnabled(false);
    int awake = 0;
    for (game::AIZombieStateMachine* z : world->findObjectsOfType<game::AIZombieStateMachine>()) awake += 1;
    state.counters["zombiesActive"] = awake;
    state.counters["bayChasingMin"] = chasingMin;  // the fewest of the 8 chasing at a sampled frame
    state.counters["ms_per_frame"] = frames ? 1000.0 * wall / frames : 0.0;
    // The main thread's CPU time: the same figure, less what a busy machine takes away.
    state.counters["cpu_ms_per_frame"] = frames ? cpu / frames : 0.0;
}

// --- memory ----------------------------------------------------------------------------------

// A hidden 1280 x 720 window with the renderer attached to `world`, or null (the reason in
// `error`).
struct RenderedWindow {
    std::unique_ptr<zz::Window> window;
    std::unique_ptr<zz::FrameRenderer> renderer;  // made once the window's context is current
};

std::unique_ptr<RenderedWindow> openWindow(std::string& error) {
    auto w = std::make_unique<RenderedWindow>();
    w->window = zz::bench::openHiddenWindow(error);
    if (!w->window) return nullptr;
    w->renderer = std::make_unique<zz::FrameRenderer>();
    return w;
}

// Every wave woken and every part of the level kept alive (the distance managers would put
// the far waves to sleep again), two seconds run; with `rendered`, in a window, drawn.
void BM_LevelEveryWaveAwakeMemory(benchmark::State& state) {
    setUp();
    const bool rendered = state.range(0) != 0;
    std::unique_ptr<RenderedWindow> window;
    if (rendered) {
        std::string error;
        window = openWindow(error);
        if (!window) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        auto world = std::make_unique<zz::World>();
        world->makeCurrent();
        if (window) world->system<zz::RenderSystem>().attach(window->renderer.get());
        world->system<zz::NavigationSystem>().setCacheDirectory(scratch().path / "navmesh_warm");
        zz::SceneManager& scenes = world->system<zz::SceneManager>();
        scenes.loadBuildList(zz::BuildList::defaultPath());
        scenes.loadNow("Zazaredu");
        for (game::ObjectManager* m : world->findObjectsOfType<game::ObjectManager>(true)) {
            const nlohmann::json far = 100000;
            zz::LoadContext ctx;
            m->type().findField("_distance")->read(*m, far, ctx);
        }
        world->runFrame(kFrame);
        for (game::WaveTrigger* w : world->findObjectsOfType<game::WaveTrigger>(true)) w->Action();
        for (int i = 0; i < 120; ++i) {
            keepAlive(*world);
            world->runFrame(kFrame);
            if (window) {
                glFinish();
                window->window->swap();
            }
        }
        int woken = 0;
        for (game::WaveTrigger* w : world->findObjectsOfType<game::WaveTrigger>(true))
            woken += w->state() != game::WaveTrigger::WaveState::Asleep;
        state.counters["wavesWoken"] = woken;
        state.counters["zombiesActive"] =
            static_cast<double>(world->findObjectsOfType<game::AIZombieStateMachine>().size());
        state.counters["rss_MB"] = static_cast<double>(residentKilobytes()) / 1024.0;
        state.counters["peak_rss_MB"] = static_cast<double>(residentKilobytes("VmHWM:")) / 1024.0;
        if (window) world->system<zz::RenderSystem>().attach(nullptr);
    }
}

// --- rendering -------------------------------------------------------------------------------

struct View {
    const char* scene;
    bool openDoors;
};

void renderView(benchmark::State& state, const View& view) {
    setUp();
    std::string error;
    auto window = openWindow(error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto world = std::make_unique<zz::World>();
    world->makeCurrent();
    world->system<zz::RenderSystem>().attach(window->renderer.get());
    world->system<zz::NavigationSystem>().setCacheDirectory(scratch().path / "navmesh_warm");
    zz::SceneManager& scenes = world->system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    scenes.loadNow(view.scene);
    for (int i = 0; i < 3; ++i) world->runFrame(kFrame);  // the bake, uploads and shader builds
    if (view.openDoors) {
        for (game::DynamicObject* d : world->findObjectsOfType<game::DynamicObject>())
            if (d->isDoor && !d->doorOpen) d->doorOpenClose();
        for (int i = 0; i < 90; ++i) world->runFrame(kFrame);  // swung open
    }
    zz::bench::FrameCpuTimes times;
    for (auto _ : state) {
        keepAlive(*world);
        world->runFrame(kFrame);
        glFinish();
        window->window->swap();
        times.add(zz::Graphics::frameStats());
    }
    const zz::FrameStats& s = zz::Graphics::frameStats();
    state.counters["cameras"] = s.cameras;
    state.counters["draws"] = s.drawCalls;
    state.counters["instanced"] = s.instancedDraws;
    state.counters["objectsDrawn"] = s.objectsDrawn;
    state.counters["culledFrustum"] = s.culledFrustum;
    state.counters["culledRoom"] = s.culledRoom;
    state.counters["roomsVisible"] = s.roomsVisible;
    state.counters["lights"] = s.lightsInView;
    state.counters["shadowDraws"] = s.shadowDrawCalls;
    times.writeCounters(state);
    world->system<zz::RenderSystem>().attach(nullptr);
    world.reset();
}

void BM_RenderLevelFirstView(benchmark::State& s) { renderView(s, {"Zazaredu", false}); }
void BM_RenderLevelFirstViewDoorsOpen(benchmark::State& s) { renderView(s, {"Zazaredu", true}); }
void BM_RenderArena(benchmark::State& s) { renderView(s, {"Arena", false}); }

// The memory figure first, before the other cases have grown the process.
BENCHMARK(BM_LevelEveryWaveAwakeMemory)->ArgName("rendered")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LevelLoad)->ArgName("warmNavCache")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelBiggestWave)->Iterations(600)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RenderLevelFirstView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderLevelFirstViewDoorsOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderArena)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
