#pragma once
#include "engine/core/FixedStepClock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Time.h"
#include "engine/core/WorldSystem.h"
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace zz {

class Behaviour;
class Transform;
class RoutineScheduler;
class TimerQueue;

// Behaviours of one per-frame phase, in the order they became live. Removal leaves a hole
// that is closed after the pass, so callbacks may enable and disable freely.
class PhaseList {
public:
    explicit PhaseList(int slot) : _slot(slot) {}
    void add(Behaviour* b);
    void remove(Behaviour* b);
    template <class F>
    void forEach(F&& f) {
        ++_iterating;
        const size_t n = _items.size();
        for (size_t i = 0; i < n; ++i)
            if (Behaviour* b = _items[i]) f(b);
        if (--_iterating == 0) compact();
    }
    size_t size() const { return _items.size() - _holes; }

private:
    void compact();
    int _slot;
    int _iterating = 0;
    size_t _holes = 0;
    std::vector<Behaviour*> _items;
};

// The running engine: every object, the frame loop, the clocks and the systems.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that game code reaches through static accessors (the latest one made current;
    // a new world makes itself current).
    static World* current();
    void makeCurrent();

    // --- objects ---
    GameObject* createGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Copies an object with its descendants, components and designer values.
    GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    // Destroys an object (with its descendants) or one component at the end of the frame,
    // or after a delay in game time (the earliest pending request wins).
    void destroy(Object* target, float delay = 0.0f);
    // Destroys at once; for tools and tests, never from inside a callback of the target.
    void destroyImmediate(Object* target);
    void dontDestroyOnLoad(GameObject* object);

    const std::vector<GameObject*>& roots() const { return _roots; }
    // Searches active objects in hierarchy order (roots in order, then depth-first).
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    Component* findObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> findObjectsOfType(const TypeInfo& type, bool includeInactive = false) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        return static_cast<T*>(findObjectOfType(T::staticType(), includeInactive));
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        return GameObject::castAll<T>(findObjectsOfType(T::staticType(), includeInactive));
    }
    // Depth-first over every object, active or not; return false from f to skip children.
    void forEachObject(const std::function<bool(GameObject&)>& f) const;

    // --- the frame ---
    void runFrame(float realDeltaTime);
    Clock& clock() { return _clock; }
    const Clock& clock() const { return _clock; }

    // Objects created while a batch is open get no lifecycle calls until it closes; then
    // every awake runs, then every onEnable, then (for scene loads) every start.
    void beginBatch();
    void endBatch(bool runStarts);

    // Removes every object not marked to survive scene loads, at once. Objects created in the
    // open batch (the scene being loaded) stay.
    void unloadScene();
    void markLevelLoaded();

    // --- systems ---
    template <class S>
    S& system() {
        if (WorldSystem* known = lookupSystem(typeid(S))) return static_cast<S&>(*known);
        auto owned = std::make_unique<S>(*this);
        S& ref = *owned;
        addSystem(std::type_index(typeid(S)), std::move(owned));
        return ref;
    }
    template <class S>
    S* findSystem() const {
        return static_cast<S*>(lookupSystem(typeid(S)));
    }

    RoutineScheduler& routines() { return *_routines; }
    TimerQueue& timers() { return *_timers; }

    // --- used by the object model ---
    void objectActivated(GameObject& object);
    void objectDeactivated(GameObject& object);
    void componentAdded(Component& component);
    void behaviourEnabledChanged(Behaviour& behaviour);
    void reparented(GameObject& object, Transform* oldParent);
    bool inBatch() const { return _batchDepth > 0; }

private:
    void addSystem(std::type_index key, std::unique_ptr<WorldSystem> system);
    WorldSystem* lookupSystem(const std::type_info& type) const;
    void beginFrameClock(float realDeltaTime);
    void runPhysicsStep();
    void runPendingStarts();
    void dispatchGui();
    void flushDestroyed();
    void goLive(Component& c);
    void goDead(Component& c);
    void awaken(GameObject& object);
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void teardown(GameObject& object);
    template <class F>
    void forEachSystem(F&& f) {
        // A hook may create a system (a scene load whose components need audio or UI):
        // walk a copy, so the list can grow meanwhile; the new system joins from the next hook.
        const std::vector<WorldSystem*> systems = _orderedSystems;
        for (WorldSystem* s : systems) f(*s);
    }

    Clock _clock;
    FixedStepClock _stepClock;
    std::vector<GameObject*> _roots;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::unordered_map<GameObject*, size_t> _objectIndex;
    PhaseList _fixedUpdate{0}, _update{1}, _lateUpdate{2}, _gui{3};
    std::vector<Handle<Component>> _pendingStart;
    struct PendingDestroy {
        Handle<Object> target;
        double at;
    };
    std::vector<PendingDestroy> _pendingDestroy;
    int _batchDepth = 0;
    std::vector<Handle<GameObject>> _batchObjects;
    std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> _systems;
    std::vector<WorldSystem*> _orderedSystems;
    // Systems are looked up thousands of times a frame (a camera, a physics query): a few pointer
    // comparisons of type records instead of hashing the type's name each time. Each record
    // asked for is remembered with its answer, none included, until a system is added.
    struct KnownSystem {
        const std::type_info* type;
        WorldSystem* system;
    };
    mutable std::vector<KnownSystem> _knownSystems;
    std::unique_ptr<RoutineScheduler> _routines;
    std::unique_ptr<TimerQueue> _timers;
};

}  // namespace zz
