// Engine core speed goals: per-frame dispatch to 10,000 behaviours (<= 30 ns each), a by-name
// message to one receiver (<= 150 ns), a handle null test (a few ns), loading a scene file of
// 2,000 objects (< 50 ms).
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The behaviour that every benchmark here except the two handle tests puts on its objects. Its
// methods do one addition each, so the measured time is nearly all dispatch rather than work.
class Spinner : public zz::Behaviour {
    ZZ_COMPONENT(Spinner, zz::Behaviour)
    float speed = 1.0f;
    float angle = 0.0f;
    int hits = 0;
    zz::Vector3 axis{0, 1, 0};
    std::string label = "spinner";
    zz::Handle<zz::GameObject> target;
    void Hit() { ++hits; }
    void Damage(float amount) { angle += amount; }

protected:
    void update() override { angle += speed; }
};
// The strings registered here are the ones writeBigScene puts in its JSON and the ones the message
// benchmarks send, so renaming one means changing it in those places too. Neither angle nor hits
// is registered, as they only take the results of calls.
ZZ_DEFINE_COMPONENT(Spinner) {
    type.field("speed", &Spinner::speed).range(0.0f, 100.0f);
    type.field("axis", &Spinner::axis);
    type.field("label", &Spinner::label);
    type.field("target", &Spinner::target);
    type.message("Hit", &Spinner::Hit);
    type.message("Damage", &Spinner::Damage);
}

void BM_UpdateDispatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    zz::World world;
    for (int i = 0; i < count; ++i) world.createGameObject("s")->addComponent<Spinner>();
    // Run before the timed loop so that the one-time work of a first frame stays out of the
    // measure.
    world.runFrame(0.0f);  // starts
    for (auto _ : state) world.runFrame(0.0f);
    // A rate inverted gives time per item: items are behaviours times iterations. If a frame of
    // 10,000 behaviours takes 200 us, the counter shows 20 ns. The fixed cost of runFrame is
    // spread over the behaviours as well.
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SendMessageNoArgument(benchmark::State& state) {
    zz::World world;
    zz::GameObject* o = world.createGameObject("target");
    o->addComponent<Spinner>();
    for (auto _ : state) o->sendMessage("Hit");
}
BENCHMARK(BM_SendMessageNoArgument);

void BM_SendMessageFloatAmongComponents(benchmark::State& state) {
    zz::World world;
    zz::GameObject* o = world.createGameObject("target");
    // None of the children is given a Spinner, so the one on the target stays the only receiver of
    // Damage.
    for (int i = 0; i < 4; ++i) world.createGameObject("child", &o->transform());
    o->addComponent<Spinner>();
    for (auto _ : state) o->sendMessage("Damage", 1.0f);
}
BENCHMARK(BM_SendMessageFloatAmongComponents);

void BM_HandleNullTestLive(benchmark::State& state) {
    zz::World world;
    zz::Handle<zz::GameObject> h(world.createGameObject());
    for (auto _ : state) {
        bool alive = static_cast<bool>(h);
        // Keeps the compiler from dropping the test, whose result is otherwise unused.
        benchmark::DoNotOptimize(alive);
    }
}
BENCHMARK(BM_HandleNullTestLive);

void BM_HandleNullTestDestroyed(benchmark::State& state) {
    zz::World world;
    zz::GameObject* o = world.createGameObject();
    // Made while the object is alive and kept past its destruction, so the loop times the test on
    // a target that is gone.
    zz::Handle<zz::GameObject> h(o);
    world.destroyImmediate(o);
    for (auto _ : state) {
        bool alive = static_cast<bool>(h);
        benchmark::DoNotOptimize(alive);
    }
}
BENCHMARK(BM_HandleNullTestDestroyed);

// 2,000 objects: 200 groups of a root with 9 children; every object has a behaviour with
// fields, a tenth of them refer to another object by path.
std::string writeBigScene() {
    using json = nlohmann::json;
    json objects = json::array();
    for (int g = 0; g < 200; ++g) {
        json kids = json::array();
        for (int k = 0; k < 9; ++k)
            kids.push_back({{"name", "Part" + std::to_string(k)},
                            {"position", {k, 0.5, -k}},
                            {"rotation", {0, k * 10, 0}},
                            {"components",
                             {{{"type", "Spinner"},
                               {"fields", {{"speed", 0.5 * k}, {"axis", {0, 1, 0}}, {"label", "part"}}}}}}});
        json spinner = {{"type", "Spinner"}, {"fields", {{"speed", 2}, {"label", "group"}}}};
        // True for g = 0, 10, ... 190, so 20 groups carry a reference. Each path names a child of
        // the same group, such as "Group30/Part3".
        if (g % 10 == 0) spinner["fields"]["target"] = "Group" + std::to_string(g) + "/Part3";
        objects.push_back({{"name", "Group" + std::to_string(g)},
                           {"position", {g, 0, 0}},
                           {"components", {spinner}},
                           {"children", kids}});
    }
    // The process id in the name keeps two benchmark processes from writing the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zz_bench_scene_" + std::to_string(::getpid()) + ".json")).string();
    // The stream is a temporary destroyed at the end of this statement, so the file is flushed and
    // closed before the path is returned for reading.
    std::ofstream(path) << json{{"name", "Big"}, {"objects", objects}}.dump();
    return path;
}

void BM_LoadSceneFile2000Objects(benchmark::State& state) {
    const std::string path = writeBigScene();
    zz::World world;
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    for (auto _ : state) {
        // Reading, building, waking and starting; the previous copy is unloaded each time.
        scenes.loadNow(zz::SceneFile::read(path));
    }
    // Counts on each root having nine children: 200 roots give 2,000. If the previous copy were
    // not unloaded between iterations, this figure would grow with them.
    state.counters["objects"] = static_cast<double>(world.roots().size()) * 10;
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadSceneFile2000Objects)->Unit(benchmark::kMillisecond);

}  // namespace
