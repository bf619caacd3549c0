#pragma once
#include "engine/core/WorldSystem.h"
#include "engine/render/RenderTypes.h"

#include <vector>

namespace zz {

class Camera;
class FrameRenderer;
class Light;
class ParticleSystem;
class Portal;
class Renderer;
class RenderSettings;
class Room;
struct PortalOpening;

// The world's rendering: keeps the live cameras, lights, renderers and particle systems, and
// at the render point of the frame draws the cameras in depth order, each followed by its
// image effects, into the back buffer (canvases, overlay pictures and the immediate GUI are
// drawn over it afterwards by the UI system). Without an attached
// FrameRenderer (headless runs) it only keeps its lists, so game code still finds the main
// camera and screen rays work.
class RenderSystem final : public WorldSystem {
public:
    explicit RenderSystem(World& world) : WorldSystem(world) {}
    // After the other systems' render hooks that move things; before canvases that draw over.
    int order() const override { return 100; }

    void attach(FrameRenderer* renderer) { _renderer = renderer; }
    FrameRenderer* renderer() const { return _renderer; }

    void render() override;
    void sceneUnloaded() override;

    // Live components register themselves (enabled, on an active object).
    void add(Camera* c) { _cameras.push_back(c); }
    void remove(Camera* c);
    void add(Light* l) { _lights.push_back(l); }
    void remove(Light* l);
    void add(Renderer* r) { _renderers.push_back(r); }
    void remove(Renderer* r);
    void add(ParticleSystem* p) { _particles.push_back(p); }
    void remove(ParticleSystem* p);
    void add(RenderSettings* s) { _settings.push_back(s); }
    void remove(RenderSettings* s);
    void add(Room* r) { _rooms.push_back(r); }
    void remove(Room* r);
    void add(Portal* p) { _portals.push_back(p); }
    void remove(Portal* p);

    // In the order they became live.
    const std::vector<Camera*>& cameras() const { return _cameras; }
    const std::vector<Light*>& lights() const { return _lights; }
    Environment environment() const;

    // The lights a camera at `eye` uses: directional ones first, then the others nearest
    // first (the renderer then keeps those that reach into the view).
    std::vector<LightData> lightsFor(const Vector3& eye) const;

    const std::vector<Room*>& rooms() const { return _rooms; }
    // The rooms a camera sees (one flag per entry of rooms()); empty when it is in none.
    // `windows` gets the part of the view each is seen through.
    std::vector<uint8_t> visibleRooms(const Camera& camera, std::vector<Vector4>* windows = nullptr) const;

private:
    void shareViewWithUi();
    void assignRooms(const std::vector<Bounds>& rooms);
    std::vector<PortalOpening> portalOpenings(const std::vector<Bounds>& rooms) const;
    FrameRenderer* _renderer = nullptr;
    std::vector<Camera*> _cameras;
    std::vector<Light*> _lights;
    std::vector<Renderer*> _renderers;
    std::vector<ParticleSystem*> _particles;
    std::vector<RenderSettings*> _settings;
    std::vector<Room*> _rooms;
    std::vector<Portal*> _portals;
    std::vector<DrawItem> _items;
};

}  // namespace zz
