/*
 * Gathers what the enabled components of a world offer for drawing and hands it to the frame
 * renderer, camera by camera. Components add and remove themselves, and the lists hold plain
 * pointers, so a component must be removed before it dies. Draw items, particles, room boxes and
 * openings are gathered once per frame and shared by the cameras; visible rooms, lights and image
 * effects are worked out for each camera. Rooms are known by their index in `_rooms`, and boxes,
 * openings and visibility flags all rely on that order.
 */
#include "engine/render/RenderSystem.h"
#include "engine/core/Profiler.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainView.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Portal.h"
#include "engine/render/Room.h"
#include "engine/render/RoomVisibility.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace zz {
namespace {

// Removes the first match and keeps the order of the rest, which decides ties in the sorts and
// which settings come first. An item that is not listed is ignored.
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
void RenderSystem::remove(Room* r) { eraseOne(_rooms, r); }
void RenderSystem::remove(Portal* p) { eraseOne(_portals, p); }

namespace {

// Box i belongs to `_rooms[i]`; skipping a room here would shift the indices used everywhere else.
std::vector<Bounds> roomBoxes(const std::vector<Room*>& rooms) {
    std::vector<Bounds> boxes;
    boxes.reserve(rooms.size());
    for (const Room* r : rooms) boxes.push_back(r->worldBounds());
    return boxes;
}

bool sphereTouches(const Bounds& b, const Vector3& centre, float radius) {
    // Per axis, how far the centre lies outside the box, or 0 within its span. With extents 2 and
    // a centre 5 away along x, d is (3, 0, 0), so a radius of 3 just touches.
    Vector3 d = glm::max(glm::abs(centre - b.center) - b.extents, Vector3(0.0f));
    return glm::dot(d, d) <= radius * radius;
}

// Lights standing in rooms the camera cannot see light nothing on screen when their reach
// enters no room it can, or when they throw shadows and every way out of their room into a
// seen room is shut (the door stops their light). They need no table row and, above all, no
// shadow map. Lights without shadows shine through walls, so only their reach counts.
int dropHiddenRoomLights(std::vector<LightData>& lights, const std::vector<Bounds>& rooms,
                         const std::vector<PortalOpening>& portals, const std::vector<uint8_t>& visible) {
    // No flags means there are no rooms to judge by, so no light is dropped.
    if (visible.empty()) return 0;
    // Index -1 stands for no room and counts as unseen, so an opening with nothing on its far side
    // does not keep a light.
    auto seen = [&](int r) { return r >= 0 && static_cast<size_t>(r) < visible.size() && visible[static_cast<size_t>(r)]; };
    size_t before = lights.size();
    lights.erase(std::remove_if(lights.begin(), lights.end(),
                                [&](const LightData& l) {
                                    if (l.type == LightType::Directional) return false;
                                    int room = roomContaining(rooms, l.position);
                                    // A light outside all rooms has no walls to hide it, and one
                                    // in a seen room is needed, so both stay.
                                    if (room < 0 || seen(room)) return false;
                                    bool reaches = false;
                                    // `visible` is indexed by room here, so it must hold one flag
                                    // for each box.
                                    for (size_t i = 0; i < rooms.size(); ++i)
                                        if (visible[i] && sphereTouches(rooms[i], l.position, l.range)) reaches = true;
                                    if (!reaches) return true;
                                    if (!l.shadows) return false;
                                    for (const PortalOpening& p : portals) {
                                        if (!p.open) continue;
                                        // An opening may name the light's room on either side, so
                                        // both directions are tried.
                                        if ((p.roomA == room && seen(p.roomB)) || (p.roomB == room && seen(p.roomA)))
                                            return false;
                                    }
                                    return true;
                                }),
                 lights.end());
    return static_cast<int>(before - lights.size());
}

}  // namespace

std::vector<uint8_t> RenderSystem::visibleRooms(const Camera& camera, std::vector<Vector4>* windows) const {
    if (_rooms.empty()) return {};
    std::vector<Bounds> boxes = roomBoxes(_rooms);
    ViewSettings view = camera.viewSettings();
    // Projection stands on the left because column vectors are used: a point is taken into view
    // space first and then projected.
    Matrix4 viewProj = projectionMatrix(view, camera.aspect()) * viewMatrix(view);
    // The zz:: prefix is needed, since the plain name would find this member function instead.
    // Column 3 of cameraToWorld is the camera's position.
    return zz::visibleRooms(boxes, portalOpenings(boxes), viewProj, Vector3(view.cameraToWorld[3]), windows);
}

// `boxes` must come from the current `_rooms`, because the result mixes indices found in either of
// them.
std::vector<PortalOpening> RenderSystem::portalOpenings(const std::vector<Bounds>& boxes) const {
    std::vector<PortalOpening> openings;
    openings.reserve(_portals.size());
    for (const Portal* p : _portals) {
        PortalOpening o;
        o.open = p->open();
        p->corners(o.corners);
        auto indexOf = [&](const Room* r, float side) {
            // A room that was set is looked up in the list and gives -1 if it is not there; the
            // search by position is only for a side left unset.
            if (r) {
                auto it = std::find(_rooms.begin(), _rooms.end(), r);
                return it == _rooms.end() ? -1 : static_cast<int>(it - _rooms.begin());
            }
            // Probes a quarter unit to each side, since the opening itself lies on the border. For
            // a portal at z = 0 facing +z, roomA is sought at z = -0.25 and roomB at z = +0.25.
            return roomContaining(boxes, p->transform().position() + p->transform().forward() * (0.25f * side));
        };
        o.roomA = indexOf(p->roomA(), -1.0f);
        o.roomB = indexOf(p->roomB(), 1.0f);
        openings.push_back(o);
    }
    return openings;
}

void RenderSystem::assignRooms(const std::vector<Bounds>& rooms) {
    if (rooms.empty()) return;
    for (DrawItem& item : _items) {
        if (!item.mesh) continue;
        // Bounds supplied by the item are taken as they are, while the mesh's own are local and
        // must first be moved by the model matrix.
        Bounds box = item.hasBounds ? item.bounds : transformBounds(item.mesh->bounds(), item.model);
        item.room = roomHolding(rooms, box);
    }
}

void RenderSystem::shareViewWithUi() {
    // World-space canvases (the zombie health bars) are drawn by the UI pass after the
    // cameras, with the main camera's view.
    MainView& shared = world().system<MainView>();
    Camera* main = Camera::main(world());
    if (!main) {
        // Without a main camera the old view is cleared, so the UI does not go on drawing with a
        // stale one.
        shared.clear();
        return;
    }
    ViewSettings view = main->viewSettings();
    const Matrix4 projection = projectionMatrix(view, main->aspect());
    shared.setCameraView(projection * viewMatrix(view), projection, main->transform());
}

void RenderSystem::sceneUnloaded() {
    // Components of the old scene unregister through onDisable; nothing of theirs may stay.
    _items.clear();
}

Environment RenderSystem::environment() const {
    // The settings component listed first wins; with none listed the defaults of Environment
    // apply.
    Environment e = _settings.empty() ? Environment{} : _settings.front()->environment();
    e.time = static_cast<float>(world().clock().time);
    return e;
}

std::vector<LightData> RenderSystem::lightsFor(const Vector3& eye) const {
    std::vector<LightData> all;
    all.reserve(_lights.size());
    for (const Light* l : _lights)
        if (l->intensity() > 0.0f) all.push_back(l->lightData());
    // Directional lights first; the renderer keeps those of the rest whose reach touches the
    // view, nearest first when there are more than its table holds.
    auto reach = [&](const LightData& d) {
        if (d.type == LightType::Directional) return -1e30f;
        // Distance from the eye to the edge of the light's reach, negative inside it. A light 10
        // away with range 4 gives 6, while one 3 away with range 8 gives -5 and comes first.
        return glm::length(d.position - eye) - d.range;
    };
    // Equal keys keep their listed order, so several directional lights do not swap places between
    // frames.
    std::stable_sort(all.begin(), all.end(), [&](const LightData& a, const LightData& b) { return reach(a) < reach(b); });
    return all;
}

void RenderSystem::render() {
    ZZ_PROFILE_SCOPE("Rendering");
    // Done before the renderer check, so the UI gets its view even when there is no renderer.
    shareViewWithUi();
    if (!_renderer) return;
    double start = threadCpuMs();
    _renderer->beginFrame(Screen::width(), Screen::height(), static_cast<float>(world().clock().realTime));

    // Clearing keeps the vector's storage, so the list need not grow afresh every frame.
    _items.clear();
    for (Renderer* r : _renderers) r->collect(_items);
    std::vector<Bounds> rooms = roomBoxes(_rooms);
    std::vector<PortalOpening> portals = rooms.empty() ? std::vector<PortalOpening>{} : portalOpenings(rooms);
    // Must follow the collecting loop, as it writes room indices into the items just gathered.
    assignRooms(rooms);
    std::vector<ParticleBatch> particles;
    for (ParticleSystem* p : _particles) {
        ParticleBatch b = p->batch();
        if (!b.quads.empty()) particles.push_back(std::move(b));
    }
    Environment env = environment();
    _renderer->stats().cpuPrepareMs += threadCpuMs() - start;

    // A copy is sorted, lowest depth first, so `_cameras` keeps its own order.
    std::vector<Camera*> order = _cameras;
    std::stable_sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    for (Camera* camera : order) {
        std::vector<ImageEffectStep> effects;
        for (const auto& c : camera->gameObject().components()) {
            // The phase test comes before the cast below, which treats the component as a
            // Behaviour without a check at run time. Effects run in the order of the components on
            // the camera's object.
            if (!c->type().hasPhase(PhaseRenderImage) || !c->enabled()) continue;
            Behaviour* effect = static_cast<Behaviour*>(c.get());
            Handle<Behaviour> handle(effect);
            // The step holds a handle instead of the bare pointer and looks it up when it runs; if
            // that gives null, the effect is skipped.
            effects.push_back([handle](RenderTexture& source, RenderTexture& destination) {
                if (Behaviour* b = handle.get()) b->onRenderImage(source, destination);
            });
        }
        ViewSettings view = camera->viewSettings();
        double t0 = threadCpuMs();
        view.visibleRooms = visibleRooms(*camera, &view.roomWindows);
        // The flags are added as numbers, so a room seen by two cameras is counted twice.
        for (uint8_t v : view.visibleRooms) _renderer->stats().roomsVisible += v;
        std::vector<LightData> lights = lightsFor(Vector3(view.cameraToWorld[3]));
        // Lights are culled per camera, since a room hidden from one camera may be seen by
        // another.
        _renderer->stats().lightsCulled += dropHiddenRoomLights(lights, rooms, portals, view.visibleRooms);
        // Adds this camera's share to the preparation time; the time spent in renderView is left
        // out of it.
        _renderer->stats().cpuPrepareMs += threadCpuMs() - t0;
        _renderer->renderView(view, _items, lights, env, particles, effects);
    }

    _renderer->endFrame();
    // Covers the whole frame from `start`, and must be set before the statistics are published.
    _renderer->stats().cpuMs = threadCpuMs() - start;
    Graphics::publishFrameStats(_renderer->stats());
}

}  // namespace zz
