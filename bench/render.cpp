// CPU time per rendered frame: 200 lit meshes, 4 lights and the blood pass at 1280 x 720, in
// whatever window SDL gives (the offscreen driver on machines without a display); and the
// Arena-like scene with 4 or 32 lights (the spots throwing shadows), props with shared or
// separate materials (instanced draws or one draw each). Counters: draws per frame, and our
// own CPU time per frame read from the renderer's statistics (main thread only: "cpuMs" is the
// render phase with the GL driver's calls on this thread, "prepareMs" our gathering, culling,
// light assignment and sorting alone; llvmpipe's rasteriser threads are in neither).
#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialEffect.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "bench/RenderedBench.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace {

using namespace zz;

struct SceneOptions {
    int lights = 4;             // the sun and lights - 1 lamps, every other one a shadowed spot
    bool sharedMaterials = true;
    bool blood = true;
};

void buildScene(World& world, const SceneOptions& o = {}) {
    const char* meshes[] = {"Box", "Sphere", "Capsule", "Cylinder"};
    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < 8; ++i) {
        auto m = std::make_shared<Material>(Shader::find("Standard"));
        m->setColor(Color(0.3f + 0.08f * static_cast<float>(i), 0.4f, 0.9f - 0.1f * static_cast<float>(i), 1));
        if (i % 3 == 0) m->setTexture("_MainTex", Assets::load<Texture2D>("generated/checker"));
        materials.push_back(m);
    }
    GameObject* floor = world.createGameObject("Floor");
    floor->transform().setLocalScale(Vector3(4, 1, 4));
    floor->addComponent<MeshFilter>()->setMesh(Assets::load<Mesh>("Plane"));
    floor->addComponent<MeshRenderer>()->setSharedMaterial(materials[0]);
    for (int i = 0; i < 199; ++i) {  // with the floor: 200 lit meshes
        GameObject* go = world.createGameObject("Prop");
        go->transform().setPosition(Vector3(static_cast<float>(i % 20) * 1.5f - 14.0f, 0.5f + static_cast<float>(i % 3),
                                            static_cast<float>(i / 20) * 2.0f + 2.0f));
        go->transform().setRotation(math::euler(0, static_cast<float>(i) * 17.0f, 0));
        go->addComponent<MeshFilter>()->setMesh(Assets::load<Mesh>(meshes[i % 4]));
        auto* r = go->addComponent<MeshRenderer>();
        r->setSharedMaterial(materials[static_cast<size_t>(i) % materials.size()]);
        if (!o.sharedMaterials) r->material();  // a copy of its own: nothing to draw together
    }
    GameObject* sun = world.createGameObject("Sun");
    sun->transform().setRotation(math::euler(50, 30, 0));
    auto* s = sun->addComponent<Light>();
    s->setLightType(LightType::Directional);
    s->setShadows(true);
    if (o.lights == 4) {
        for (int i = 0; i < 3; ++i) {
            GameObject* lamp = world.createGameObject("Lamp");
            lamp->transform().setPosition(
                Vector3(-8.0f + 8.0f * static_cast<float>(i), 3.0f, 6.0f + 4.0f * static_cast<float>(i)));
            lamp->transform().setRotation(math::euler(60, 0, 0));
            auto* l = lamp->addComponent<Light>();
            l->setLightType(i == 1 ? LightType::Spot : LightType::Point);
            l->setRange(12.0f);
            l->setSpotAngle(60.0f);
            l->setColor(Color(1.0f, 0.7f, 0.4f, 1));
            l->setShadows(i == 1 && !o.blood);
        }
    } else {
        // Ceiling lights over the props, 6 m apart: spots pointing down (shadowed) between
        // red emergency points.
        for (int i = 0; i < o.lights - 1; ++i) {
            GameObject* lamp = world.createGameObject("Lamp");
            lamp->transform().setPosition(
                Vector3(-14.0f + 6.0f * static_cast<float>(i % 6), 4.0f, 2.0f + 6.0f * static_cast<float>(i / 6)));
            lamp->transform().setRotation(math::euler(80, 0, 0));
            auto* l = lamp->addComponent<Light>();
            bool spot = i % 2 == 0;
            l->setLightType(spot ? LightType::Spot : LightType::Point);
            l->setRange(spot ? 9.0f : 5.0f);
            l->setSpotAngle(70.0f);
            l->setColor(spot ? Color(0.9f, 0.95f, 1.0f, 1) : Color(1.0f, 0.1f, 0.05f, 1));
            l->setShadows(spot);
        }
    }
    GameObject* cam = world.createGameObject("Main Camera");
    cam->transform().setPosition(Vector3(0, 4, -8));
    cam->transform().setRotation(math::euler(20, 0, 0));
    auto* camera = cam->addComponent<Camera>();
    camera->setMainCamera(true);
    if (!o.blood) return;
    auto blood = std::make_shared<Material>(Shader::find("ImageEffects/Blood"));
    blood->setTexture("_BloodTex", Assets::load<Texture2D>("generated/blood"));
    blood->setTexture("_BloodBump", Assets::load<Texture2D>("generated/blood_normal"));
    blood->setFloat("_BloodAmount", 0.5f);
    cam->addComponent<MaterialEffect>()->setMaterial(blood);
}

void renderFrames(benchmark::State& state, GraphicsApi api, const SceneOptions& options = {}) {
    std::string error;
    auto window = bench::openHiddenWindow(error, api);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    World world;
    FrameRenderer renderer;
    world.system<RenderSystem>().attach(&renderer);
    buildScene(world, options);
    for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60.0f);  // uploads and shader builds
    bench::FrameCpuTimes times;
    for (auto _ : state) {
        world.runFrame(1.0f / 60.0f);
        glFinish();  // the frame is done when the GPU (llvmpipe's threads) is
        window->swap();
        times.add(Graphics::frameStats());
    }
    const FrameStats& s = Graphics::frameStats();
    state.counters["draws"] = s.drawCalls;
    state.counters["instanced"] = s.instancedDraws;
    state.counters["shadowDraws"] = s.shadowDrawCalls;
    state.counters["shadowMaps"] = s.shadowMaps;
    state.counters["lights"] = s.lightsInView;
    state.counters["culled"] = s.culledFrustum;
    times.writeCounters(state);
    world.system<RenderSystem>().attach(nullptr);
}

void BM_Frame200LitMeshes4LightsBlood_GL33(benchmark::State& s) { renderFrames(s, GraphicsApi::OpenGL33); }
void BM_Frame200LitMeshes4LightsBlood_GLES30(benchmark::State& s) { renderFrames(s, GraphicsApi::OpenGLES30); }

// Main-thread CPU time (what the game's thread spends per frame) and, separately, the CPU time
// of the whole process, which includes Mesa's software rasteriser threads.
BENCHMARK(BM_Frame200LitMeshes4LightsBlood_GL33)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame200LitMeshes4LightsBlood_GL33)->Name("BM_Frame200LitMeshes4LightsBlood_GL33_process")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Frame200LitMeshes4LightsBlood_GLES30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Arena-like scene: args are (lights, shared materials). 4 lights: the sun, two points
// and a shadowed spot; 32: the sun and 31 ceiling lights, 16 of them shadowed spots (the
// four most important get maps).
void BM_ArenaLights_GL33(benchmark::State& s) {
    renderFrames(s, GraphicsApi::OpenGL33,
                 {static_cast<int>(s.range(0)), s.range(1) != 0, false});
}
void BM_ArenaLights_GLES30(benchmark::State& s) {
    renderFrames(s, GraphicsApi::OpenGLES30,
                 {static_cast<int>(s.range(0)), s.range(1) != 0, false});
}
BENCHMARK(BM_ArenaLights_GL33)
    ->ArgNames({"lights", "shared"})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({32, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ArenaLights_GLES30)->ArgNames({"lights", "shared"})->Args({32, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
