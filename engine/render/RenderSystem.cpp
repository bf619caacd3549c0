#include "engine/render/RenderSystem.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainView.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace zz {
namespace {

template <class T>
void eraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

void RenderSystem::remove(Camera* c) { eraseOne(_cameras, c); }
void RenderSystem::remove(Light* l) { eraseOne(_lights, l); }
void RenderSystem::remove(Renderer* r) { eraseOne(_renderers, r); }
void RenderSystem::remove(ParticleSystem* p) { eraseOne(_particles, p); }
void RenderSystem::remove(RenderSettings* s) { eraseOne(_settings, s); }

void RenderSystem::shareViewWithUi() {
    // World-space canvases (the zombie health bars) are drawn by the UI pass after the
    // cameras, with the main camera's view.
    MainView& shared = world().system<MainView>();
    Camera* main = Camera::main(world());
    if (!main) {
        shared.clear();
        return;
    }
    ViewSettings view = main->viewSettings();
    shared.setViewProjection(projectionMatrix(view, main->aspect()) * viewMatrix(view));
}

void RenderSystem::sceneUnloaded() {
    // Components of the old scene unregister through onDisable; nothing of theirs may stay.
    _items.clear();
}

Environment RenderSystem::environment() const {
    Environment e = _settings.empty() ? Environment{} : _settings.front()->environment();
    e.time = static_cast<float>(world().clock().time);
    return e;
}

std::vector<LightData> RenderSystem::lightsFor(const Vector3& eye) const {
    std::vector<LightData> all;
    all.reserve(_lights.size());
    for (const Light* l : _lights)
        if (l->intensity() > 0.0f) all.push_back(l->lightData());
    if (static_cast<int>(all.size()) > kMaxLights) {
        // Directional lights always; of the rest those whose reach comes closest to the eye.
        auto reach = [&](const LightData& d) {
            if (d.type == LightType::Directional) return -1e30f;
            return glm::length(d.position - eye) - d.range;
        };
        std::stable_sort(all.begin(), all.end(), [&](const LightData& a, const LightData& b) { return reach(a) < reach(b); });
        all.resize(kMaxLights);
    }
    return all;
}

void RenderSystem::render() {
    shareViewWithUi();
    if (!_renderer) return;
    _renderer->beginFrame(Screen::width(), Screen::height(), static_cast<float>(world().clock().realTime));

    _items.clear();
    for (Renderer* r : _renderers) r->collect(_items);
    std::vector<ParticleBatch> particles;
    for (ParticleSystem* p : _particles) {
        ParticleBatch b = p->batch();
        if (!b.quads.empty()) particles.push_back(std::move(b));
    }
    Environment env = environment();

    std::vector<Camera*> order = _cameras;
    std::stable_sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    for (Camera* camera : order) {
        std::vector<ImageEffectStep> effects;
        for (const auto& c : camera->gameObject().components()) {
            if (!c->type().hasPhase(PhaseRenderImage) || !c->enabled()) continue;
            Behaviour* effect = static_cast<Behaviour*>(c.get());
            Handle<Behaviour> handle(effect);
            effects.push_back([handle](RenderTexture& source, RenderTexture& destination) {
                if (Behaviour* b = handle.get()) b->onRenderImage(source, destination);
            });
        }
        ViewSettings view = camera->viewSettings();
        _renderer->renderView(view, _items, lightsFor(Vector3(view.cameraToWorld[3])), env, particles, effects);
    }

    _renderer->endFrame();
}

}  // namespace zz
