#pragma once

namespace zz {

class World;

// An engine service that lives beside the objects (physics, navigation, animation, audio,
// rendering, input, scenes). The frame loop calls each hook at its fixed point of the frame;
// systems with a lower order() run first at every hook.
class WorldSystem {
public:
    explicit WorldSystem(World& world) : _world(world) {}
    virtual ~WorldSystem() = default;
    WorldSystem(const WorldSystem&) = delete;
    WorldSystem& operator=(const WorldSystem&) = delete;

    virtual int order() const { return 0; }

    // Start of the frame, before any callback: sample input.
    virtual void beginFrame() {}
    // One physics step, after every per-physics-step callback: simulate, then deliver contacts.
    virtual void simulate(float /*step*/) {}
    // After the per-frame callbacks and routines: animators, agents.
    virtual void animate(float /*dt*/) {}
    // After the after-update callbacks.
    virtual void render() {}
    // Around the immediate-mode GUI callbacks.
    virtual void beginGui() {}
    virtual void endGui() {}
    // Last in the frame, after deferred destruction: scene changes.
    virtual void endFrame() {}
    // The current scene's objects are gone; drop what belonged to them.
    virtual void sceneUnloaded() {}

    World& world() const { return _world; }

private:
    World& _world;
};

}  // namespace zz
