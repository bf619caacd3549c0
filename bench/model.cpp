// The zombie model: reading zombie_a.glb; 100 animated, skinned zombies drawn at 1280 x 720
// (main-thread CPU time of our code per frame, and the whole frame with Mesa's software
// rasteriser); and the heap each instance takes while mesh, materials and clips are shared.
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/model/GltfImporter.h"
#include "engine/model/ModelAssets.h"
#include "engine/platform/Screen.h"
#include "bench/RenderedBench.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

namespace {

using namespace zz;
using json = nlohmann::json;

// Both the key for Assets and the "model" value in each zombie's entry, so the importer, the
// scenes and the sharedKB counters all refer to the same asset.
const char* kModel = "models/zombie_a.glb";

void BM_LoadZombieModel(benchmark::State& state) {
    Assets::setContentDir(ZZ_CONTENT_DIR);
    // Declared outside the loop because each imported model dies at the end of its iteration,
    // while the counter is set after the last one.
    size_t bytes = 0;
    for (auto _ : state) {
        // Calls the importer itself, whereas BM_ZombieInstanceMemory gets its model through
        // Assets::load.
        auto model = importGltfFile(Assets::path(kModel), kModel);
        bytes = model->sharedBytes();
        benchmark::DoNotOptimize(model);
    }
    state.counters["sharedKB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_LoadZombieModel)->Unit(benchmark::kMillisecond);

// A zombie: the model's objects and an animator walking with the zombie controller.
json zombieEntry(int i) {
    // Ten columns 1.2 apart, centred on x = 0 (-5.4 to 5.4), and rows 1.5 apart from z = 3. Zombie
    // 37 is in column 7, row 3, so it stands at x = 3.0, z = 7.5.
    const float x = static_cast<float>(i % 10) * 1.2f - 5.4f;
    const float z = static_cast<float>(i / 10) * 1.5f + 3.0f;
    // The yaw varies by index without a random generator, so every run has the same crowd. It
    // stays between 150 and 209 degrees: i = 2 gives 74 % 60 = 14, so 180 + 14 - 30 = 164.
    return {{"name", "Zombie " + std::to_string(i)},
            {"model", kModel},
            {"position", {x, 0, z}},
            {"rotation", {0, 180 + (i * 37) % 60 - 30, 0}},
            {"children",
             {{{"name", "Zombie"},
               {"components", {{{"type", "Animator"}, {"fields", {{"controller", "animation/zombie/zombie.controller.json"}}}}}}}}}};
}

void setWalking(World& world) {
    world.forEachObject([](GameObject& o) {
        if (auto* a = o.getComponent<Animator>()) a->setFloat("Speed", 1.0f);
        return true;
    });
}

void BM_Frame100SkinnedZombies(benchmark::State& state) {
    Assets::setContentDir(ZZ_CONTENT_DIR);
    std::string error;
    auto window = bench::openHiddenWindow(error);
    if (!window) {
        // Without a window there is no GL context, so the benchmark reports the error and returns
        // before it builds a renderer or enters the timing loop.
        state.SkipWithError(error.c_str());
        return;
    }
    World world;
    FrameRenderer renderer;
    world.system<RenderSystem>().attach(&renderer);
    json zombies = json::array();
    for (int i = 0; i < 100; ++i) zombies.push_back(zombieEntry(i));
    ObjectSerializer::load(zombies, world, nullptr, "bench", true);
    setWalking(world);
    GameObject* sun = world.createGameObject("Sun");
    sun->transform().setRotation(math::euler(50, 30, 0));
    sun->addComponent<Light>()->setLightType(LightType::Directional);
    GameObject* cam = world.createGameObject("Main Camera");
    // Seven units short of the first row at z = 3, and 20.5 from the last of the ten rows at z =
    // 16.5.
    cam->transform().setPosition(Vector3(0, 3, -4));
    cam->transform().setRotation(math::euler(20, 0, 0));
    cam->addComponent<Camera>()->setMainCamera(true);
    // Untimed frames, so that work done only when the objects first run and draw stays out of the
    // measurement.
    for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60.0f);
    for (auto _ : state) {
        world.runFrame(1.0f / 60.0f);
        // Waits until GL has completed the frame's commands. Without it an iteration could end
        // with drawing still queued, and the time would cover little more than submitting it.
        glFinish();
        window->swap();
    }
    state.counters["draws"] = renderer.stats().drawCalls;
    // The renderer is declared after the world and so destroyed before it. Detaching here keeps
    // the RenderSystem from holding a pointer to a dead renderer while the world is torn down.
    world.system<RenderSystem>().attach(nullptr);
}
// Main-thread CPU time, then the process's (with the rasteriser's threads).
BENCHMARK(BM_Frame100SkinnedZombies)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame100SkinnedZombies)->Name("BM_Frame100SkinnedZombies_process")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Our own CPU work for the same 100 zombies without a GL context: the animators' passes and
// the renderers' skin matrices and draw lists, everything but the driver.
void BM_Update100SkinnedZombiesWithoutGL(benchmark::State& state) {
    Assets::setContentDir(ZZ_CONTENT_DIR);
    World world;
    json zombies = json::array();
    for (int i = 0; i < 100; ++i) zombies.push_back(zombieEntry(i));
    ObjectSerializer::load(zombies, world, nullptr, "bench", true);
    setWalking(world);
    std::vector<SkinnedMeshRenderer*> renderers;
    // The pointers are gathered once, outside the timing. They stay usable because the loop below
    // neither adds nor removes objects.
    world.forEachObject([&](GameObject& o) {
        if (auto* r = o.getComponent<SkinnedMeshRenderer>()) renderers.push_back(r);
        return true;
    });
    std::vector<DrawItem> items;
    for (auto _ : state) {
        world.runFrame(1.0f / 60.0f);
        // collect() appends, so without this the list would grow with each iteration and "draws"
        // would be a running total. clear() keeps the capacity, which spares later iterations the
        // allocations.
        items.clear();
        for (SkinnedMeshRenderer* r : renderers) r->collect(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["draws"] = static_cast<double>(items.size());
}
BENCHMARK(BM_Update100SkinnedZombiesWithoutGL)->Unit(benchmark::kMillisecond);

// Heap per instance: 100 instances built after the model (and its clips) are loaded once.
void BM_ZombieInstanceMemory(benchmark::State& state) {
    Assets::setContentDir(ZZ_CONTENT_DIR);
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        // Zombie 0 is built and run for one frame before the first heap reading, so what it shares
        // with the others is not charged to them.
        ObjectSerializer::load(json::array({zombieEntry(0)}), world, nullptr, "bench", true);  // loads the shared parts
        world.runFrame(1.0f / 60.0f);
        const size_t before = mallinfo2().uordblks;
        json zombies = json::array();
        // Starts at 1 because zombie 0 already exists; 1 to 100 makes exactly the hundred
        // instances that the division below assumes.
        for (int i = 1; i <= 100; ++i) zombies.push_back(zombieEntry(i));
        state.ResumeTiming();
        ObjectSerializer::load(zombies, world, nullptr, "bench", true);
        state.PauseTiming();
        setWalking(world);
        world.runFrame(1.0f / 60.0f);
        const size_t after = mallinfo2().uordblks;
        state.counters["KBPerInstance"] = static_cast<double>(after - before) / 100.0 / 1024.0;
        auto model = Assets::load<Model>(kModel);
        state.counters["sharedKB"] = static_cast<double>(model->sharedBytes()) / 1024.0;
        state.ResumeTiming();
    }
}
// The count is fixed because the library would otherwise choose it from the timed part alone and
// repeat the untimed setup just as often.
BENCHMARK(BM_ZombieInstanceMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
