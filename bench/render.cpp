// CPU time per rendered frame: 200 lit meshes, 4 lights and the blood pass at 1280 x 720, in
// whatever window SDL gives (the offscreen driver on machines without a display).
#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialEffect.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace {

using namespace zz;

void buildScene(World& world) {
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
        go->addComponent<MeshRenderer>()->setSharedMaterial(materials[static_cast<size_t>(i) % materials.size()]);
    }
    GameObject* sun = world.createGameObject("Sun");
    sun->transform().setRotation(math::euler(50, 30, 0));
    auto* s = sun->addComponent<Light>();
    s->setLightType(LightType::Directional);
    s->setShadows(true);
    for (int i = 0; i < 3; ++i) {
        GameObject* lamp = world.createGameObject("Lamp");
        lamp->transform().setPosition(Vector3(-8.0f + 8.0f * static_cast<float>(i), 3.0f, 6.0f + 4.0f * static_cast<float>(i)));
        lamp->transform().setRotation(math::euler(60, 0, 0));
        auto* l = lamp->addComponent<Light>();
        l->setLightType(i == 1 ? LightType::Spot : LightType::Point);
        l->setRange(12.0f);
        l->setSpotAngle(60.0f);
        l->setColor(Color(1.0f, 0.7f, 0.4f, 1));
    }
    GameObject* cam = world.createGameObject("Main Camera");
    cam->transform().setPosition(Vector3(0, 4, -8));
    cam->transform().setRotation(math::euler(20, 0, 0));
    auto* camera = cam->addComponent<Camera>();
    camera->setMainCamera(true);
    auto blood = std::make_shared<Material>(Shader::find("ImageEffects/Blood"));
    blood->setTexture("_BloodTex", Assets::load<Texture2D>("generated/blood"));
    blood->setTexture("_BloodBump", Assets::load<Texture2D>("generated/blood_normal"));
    blood->setFloat("_BloodAmount", 0.5f);
    cam->addComponent<MaterialEffect>()->setMaterial(blood);
}

void renderFrames(benchmark::State& state, GraphicsApi api) {
    WindowSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.hidden = true;
    settings.vsync = false;
    settings.api = api;
    std::string error;
    auto window = Window::create(settings, &error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    Screen::setSize(window->width(), window->height());
    World world;
    FrameRenderer renderer;
    world.system<RenderSystem>().attach(&renderer);
    buildScene(world);
    for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60.0f);  // uploads and shader builds
    for (auto _ : state) {
        world.runFrame(1.0f / 60.0f);
        glFinish();  // the frame is done when the GPU (llvmpipe's threads) is
        window->swap();
    }
    state.counters["draws"] = renderer.stats().drawCalls;
    state.counters["shadowDraws"] = renderer.stats().shadowDrawCalls;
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

}  // namespace
