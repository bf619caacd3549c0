/*
 * Owns the game objects and takes them through creation, activation, the frame and destruction. A
 * component is awoken when its object is active, goes live while enabled (onEnable, then a place
 * in the phase lists), and is started from a queue that runFrame drains ahead of the callbacks. An
 * open batch holds back that waking, so a set of objects can be built before its code runs.
 * destroy only queues its target, and flushDestroyed frees what is due late in the frame. The
 * queues hold handles, so an entry whose target has died meanwhile is skipped.
 */
#include "engine/core/World.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Profiler.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/TimerQueue.h"
#include "engine/core/Transform.h"
#include <algorithm>
#include <limits>
#include <unordered_set>

namespace zz {

namespace {
World* g_current = nullptr;
}

// --- phase lists ---

void PhaseList::add(Behaviour* b) {
    // An index of -1 means "not in this list", so a second add changes nothing.
    if (b->_phaseIndex[_slot] >= 0) return;
    b->_phaseIndex[_slot] = static_cast<int32_t>(_items.size());
    _items.push_back(b);
}

void PhaseList::remove(Behaviour* b) {
    int32_t i = b->_phaseIndex[_slot];
    if (i < 0) return;
    // The slot is emptied instead of closed up, because a walk over the list may be under way and
    // the other behaviours' indexes must hold. With [a, b, c], removing b leaves [a, null, c];
    // compact then gives [a, c] and c's index goes from 2 to 1.
    _items[static_cast<size_t>(i)] = nullptr;
    b->_phaseIndex[_slot] = -1;
    ++_holes;
    if (_iterating == 0) compact();
}

void PhaseList::compact() {
    if (_holes == 0) return;
    size_t out = 0;
    for (Behaviour* b : _items) {
        if (!b) continue;
        b->_phaseIndex[_slot] = static_cast<int32_t>(out);
        // `out` never passes the element being read, so the list can be packed in place, and the
        // order is kept.
        _items[out++] = b;
    }
    _items.resize(out);
    _holes = 0;
}

// --- world ---

World::World()
    : _routines(std::make_unique<RoutineScheduler>(*this)), _timers(std::make_unique<TimerQueue>()) {
    makeCurrent();
}

World::~World() {
    // Objects go first, while the systems they talk to on destruction still exist.
    std::vector<GameObject*> roots = _roots;
    // A copy is walked because destroyNow takes each root out of _roots.
    for (GameObject* r : roots) destroyNow(*r);
    _routines.reset();
    // Systems die in the reverse of their running order. The ordered list holds plain pointers, so
    // each one's owner is looked for in the map.
    for (auto it = _orderedSystems.rbegin(); it != _orderedSystems.rend(); ++it) {
        for (auto& [key, sys] : _systems)
            if (sys.get() == *it) {
                _knownSystems.clear();  // what a dying system asks for must not find the dead
                sys.reset();
                break;
            }
    }
    _systems.clear();
    // Another world may have been made current since; that one stays.
    if (g_current == this) g_current = nullptr;
}

World* World::current() { return g_current; }
void World::makeCurrent() { g_current = this; }

void World::addSystem(std::type_index key, std::unique_ptr<WorldSystem> system) {
    WorldSystem* raw = system.get();
    _systems.emplace(key, std::move(system));
    _orderedSystems.push_back(raw);
    // The cache also remembers failed lookups, and one of those may be for the type just added.
    _knownSystems.clear();
    // Stable, so systems of equal order run in the order they were added: orders 0, 10, 0 become
    // 0, 0, 10 with the two zeros as they came.
    std::stable_sort(_orderedSystems.begin(), _orderedSystems.end(),
                     [](const WorldSystem* a, const WorldSystem* b) { return a->order() < b->order(); });
}

WorldSystem* World::lookupSystem(const std::type_info& type) const {
    for (const KnownSystem& k : _knownSystems)
        if (k.type == &type) return k.system;
    // Another library's record of the same type compares equal by name: the map settles it.
    const auto it = _systems.find(std::type_index(type));
    WorldSystem* found = it == _systems.end() ? nullptr : it->second.get();
    // A miss is stored too, as null, which is why the cache must be cleared whenever the set of
    // systems changes.
    _knownSystems.push_back({&type, found});
    return found;
}

GameObject* World::createGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* obj = owned.get();
    // The position in _objects, kept so that destroyNow can remove an object without searching.
    _objectIndex[obj] = _objects.size();
    _objects.push_back(std::move(owned));
    if (parent) {
        // Linked by hand, with the active state taken from the parent here, so reparented has no
        // part in it.
        obj->_transform->_parent = parent;
        parent->_children.push_back(obj->_transform);
        obj->_activeInHierarchy = parent->gameObject().activeInHierarchy();
    } else {
        _roots.push_back(obj);
        obj->_activeInHierarchy = true;
    }
    obj->_transform->markDirty();
    // In a batch only a handle is noted, and endBatch does the waking.
    if (inBatch()) _batchObjects.emplace_back(obj);
    else if (obj->_activeInHierarchy) objectActivated(*obj);
    return obj;
}

GameObject* World::instantiate(const GameObject& original, Transform* parent) {
    return ObjectSerializer::copy(original, *this, parent);
}

GameObject* World::instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    GameObject* copy = ObjectSerializer::copy(original, *this, parent, &position, &rotation);
    return copy;
}

void World::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The mark goes on the root because unloadScene looks at roots alone: keeping one child keeps
    // its whole tree.
    object->transform().root()->gameObject()._dontDestroyOnLoad = true;
}

void World::destroy(Object* target, float delay) {
    if (!target) return;
    // Without a delay the time is minus infinity, which is due at any clock value. At time 10 a
    // delay of 2.5 gives 12.5.
    double at = delay > 0.0f ? _clock.time + delay : -std::numeric_limits<double>::infinity();
    // Only an undelayed request sets the flag, so find still returns an object with a delay
    // running until it is freed.
    if (delay <= 0.0f) target->_destroyRequested = true;
    _pendingDestroy.push_back({Handle<Object>(target), at});
}

void World::destroyImmediate(Object* target) {
    if (!target) return;
    if (auto* go = dynamic_cast<GameObject*>(target)) destroyNow(*go);
    else if (auto* c = dynamic_cast<Component*>(target)) destroyComponentNow(*c);
}

void World::flushDestroyed() {
    // Destruction callbacks may destroy more; keep going until nothing due is left.
    for (int guard = 0; guard < 64; ++guard) {
        std::vector<Handle<Object>> due;
        // Entries still waiting move to the front in their order; those due, or whose target is
        // already gone, go behind. The due ones leave the queue before anything is destroyed,
        // since callbacks may add to it.
        auto it = std::stable_partition(_pendingDestroy.begin(), _pendingDestroy.end(),
                                        [&](const PendingDestroy& p) { return p.at > _clock.time && p.target; });
        for (auto d = it; d != _pendingDestroy.end(); ++d) due.push_back(d->target);
        _pendingDestroy.erase(it, _pendingDestroy.end());
        if (due.empty()) return;
        for (auto& h : due) {
            Object* o = h.get();
            // Destroying an earlier entry may have freed this one, as with a child queued along
            // with its parent.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) destroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(o)) destroyComponentNow(*c);
        }
    }
}

void World::teardown(GameObject& object) {
    // Children first so that nothing below sees a half-removed parent.
    for (Transform* child : std::vector<Transform*>(object._transform->children())) teardown(child->gameObject());
    for (auto& c : object._components) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            _routines->stopAll(*b);
            _timers->cancelAll(*b);
        }
        goDead(*c);
    }
    // A second loop, so that every component has been through goDead before the first onDestroy
    // runs. One that was never awoken gets no onDestroy.
    for (auto& c : object._components)
        if (c->_awoken) c->onDestroy();
}

void World::destroyNow(GameObject& object) {
    // Set before the callbacks run, so that a find from inside them passes this object over.
    object._destroyRequested = true;
    teardown(object);
    // Detach the subtree, then free it bottom-up.
    Transform& t = *object._transform;
    if (t._parent) t.detachFromParent();
    else _roots.erase(std::remove(_roots.begin(), _roots.end(), &object), _roots.end());
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&t};
    // Parents enter `subtree` before their children, so walking it backwards frees children first.
    // For A with children B and C, and D under B, the list is A, C, B, D and the freeing order D,
    // B, C, A.
    while (!stack.empty()) {
        Transform* x = stack.back();
        stack.pop_back();
        subtree.push_back(&x->gameObject());
        for (Transform* c : x->_children) stack.push_back(c);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        auto found = _objectIndex.find(g);
        if (found == _objectIndex.end()) continue;
        size_t i = found->second;
        _objectIndex.erase(found);
        // The last object fills the gap, so nothing else shifts. Removing index 1 of 4 moves the
        // object at 3 to 1, and its index entry must follow.
        if (i != _objects.size() - 1) {
            std::swap(_objects[i], _objects.back());
            _objectIndex[_objects[i].get()] = i;
        }
        // _objects is the owner, so this frees the object.
        _objects.pop_back();
    }
}

void World::destroyComponentNow(Component& component) {
    // An object cannot be without its transform, so destroying that destroys the whole object.
    if (&component == component._gameObject->_transform) {
        destroyNow(*component._gameObject);
        return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        _routines->stopAll(*b);
        _timers->cancelAll(*b);
    }
    goDead(component);
    if (component._awoken) component.onDestroy();
    auto& list = component._gameObject->_components;
    // The list owns the component: erasing frees it, and `component` must not be used afterwards.
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &component; }), list.end());
}

// --- lifecycle ---

void World::goLive(Component& c) {
    if (c._live) return;
    // Set before onEnable, so that a nested goLive returns at once and a nested goDead takes
    // effect.
    c._live = true;
    c.onEnable();
    if (!c._live) return;  // onEnable switched it off again
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        const uint32_t p = b->type().phases();
        if (p & PhaseFixedUpdate) _fixedUpdate.add(b);
        if (p & PhaseUpdate) _update.add(b);
        if (p & PhaseLateUpdate) _lateUpdate.add(b);
        if (p & PhaseGui) _gui.add(b);
    }
    // start runs once in a component's life. _startPending keeps one that is switched off and on
    // again before its start from being queued twice.
    if (!c._started && !c._startPending) {
        c._startPending = true;
        _pendingStart.emplace_back(&c);
    }
}

void World::goDead(Component& c) {
    if (!c._live) return;
    // Cleared before onDisable, so a nested goDead does nothing, and the phase lists are already
    // left when the callback runs.
    c._live = false;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        _fixedUpdate.remove(b);
        _update.remove(b);
        _lateUpdate.remove(b);
        _gui.remove(b);
    }
    c.onDisable();
}

void World::awaken(GameObject& object) {
    const size_t n = object._components.size();
    for (size_t i = 0; i < n && object._activeInHierarchy; ++i) {
        Component& c = *object._components[i];
        if (c._awoken) continue;
        // Set before the call, so that awake switching its own object off and on does not awaken
        // it again.
        c._awoken = true;
        c.awake();
    }
}

void World::objectActivated(GameObject& object) {
    if (inBatch() || !object._activeInHierarchy) return;
    // All awakes of the object come before its first onEnable, so onEnable can rely on what the
    // neighbouring components set up in awake.
    awaken(object);
    // The size is read again each turn because onEnable may add components; goLive returns at once
    // for those already live.
    for (size_t i = 0; i < object._components.size() && object._activeInHierarchy; ++i) {
        Component& c = *object._components[i];
        if (c._awoken && c.enabled()) goLive(c);
    }
}

void World::objectDeactivated(GameObject& object) {
    if (object._activeInHierarchy) return;
    for (auto& c : object._components) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            // Routines and timed calls end where they stand when their object goes inactive.
            _routines->stopAll(*b);
            _timers->cancelAll(*b);
        }
        goDead(*c);
    }
}

void World::componentAdded(Component& c) {
    // On an inactive object the component stays unawoken until objectActivated reaches it.
    if (inBatch() || !c._gameObject->_activeInHierarchy) return;
    c._awoken = true;
    c.awake();
    // awake may have switched the object off, so its state is read again.
    if (c._gameObject->_activeInHierarchy && c.enabled()) goLive(c);
}

void World::behaviourEnabledChanged(Behaviour& b) {
    if (b.enabled()) goLive(b);
    else goDead(b);
}

void World::reparented(GameObject& object, Transform* oldParent) {
    // The transform already has its new parent by now; only the old one has to be passed in.
    Transform* parent = object._transform->_parent;
    if (!oldParent && parent) _roots.erase(std::remove(_roots.begin(), _roots.end(), &object), _roots.end());
    if (oldParent && !parent) _roots.push_back(&object);
    // Re-evaluate the active state of the moved subtree against its new parent.
    bool parentActive = parent ? parent->gameObject().activeInHierarchy() : true;
    bool now = parentActive && object._activeSelf;
    // For a self-active object moved under an inactive parent, `now` is false while the stored
    // state is true. Its own flag is flipped to false and setActive(true) puts it back, working
    // out the state on the way.
    if (now != object._activeInHierarchy) {
        bool self = object._activeSelf;
        object._activeSelf = !self;  // force setActive to recompute
        object._activeInHierarchy = !now;
        object.setActive(self);
    }
}

void World::beginBatch() { ++_batchDepth; }

void World::endBatch(bool runStarts) {
    // Batches nest: only the outermost end goes on, and an end without a begin does nothing.
    if (_batchDepth == 0 || --_batchDepth > 0) return;
    std::vector<Handle<GameObject>> objects;
    // Taken out first, so that a batch opened by an awake below collects into an empty list of its
    // own.
    objects.swap(_batchObjects);
    // Every earliest start-up first, then every enable, then (at a scene load) every start.
    for (auto& h : objects)
        if (GameObject* o = h.get(); o && o->_activeInHierarchy) awaken(*o);
    for (auto& h : objects) {
        // Resolved anew, since an awake in the first loop may have destroyed or deactivated the
        // object.
        GameObject* o = h.get();
        if (!o || !o->_activeInHierarchy) continue;
        for (size_t i = 0; i < o->_components.size() && o->_activeInHierarchy; ++i) {
            Component& c = *o->_components[i];
            if (c._awoken && c.enabled()) goLive(c);
        }
    }
    if (runStarts) runPendingStarts();
}

void World::runPendingStarts() {
    // A start may create objects whose own starts are queued. Those go to the emptied queue and
    // run after the present batch, still within this call.
    while (!_pendingStart.empty()) {
        std::vector<Handle<Component>> batch;
        batch.swap(_pendingStart);
        for (auto& h : batch) {
            Component* c = h.get();
            if (!c) continue;
            // Cleared even when the component is not live now, so that goLive can queue it again
            // once it is enabled.
            c->_startPending = false;
            if (!c->_live || c->_started) continue;
            c->_started = true;
            c->start();
        }
    }
}

void World::unloadScene() {
    // Objects created in the open batch belong to the scene being loaded, not the old one:
    // a scene change builds the new scene first so that a bad file leaves the old one running.
    std::unordered_set<const GameObject*> loading;
    for (auto& h : _batchObjects)
        if (GameObject* o = h.get()) loading.insert(o);
    std::vector<GameObject*> roots = _roots;
    // Only roots are tested; whatever is below shares the fate of its root.
    for (GameObject* r : roots)
        if (!r->_dontDestroyOnLoad && !loading.count(r)) destroyNow(*r);
    forEachSystem([](WorldSystem& s) { s.sceneUnloaded(); });
}

void World::markLevelLoaded() { _clock.levelLoadTime = _clock.time; }

// --- searching ---

void World::forEachObject(const std::function<bool(GameObject&)>& f) const {
    // Depth first, a parent before its children and siblings in order, hence the reversed pushes
    // onto a stack. Roots R (children a, b) and S are visited as R, a, b, S. When `f` returns
    // false only that object's children are skipped, and the walk goes on.
    std::vector<GameObject*> stack(_roots.rbegin(), _roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!f(*o)) continue;
        auto& kids = o->_transform->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
}

GameObject* World::find(std::string_view name) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        // The walk cannot be stopped, so after a hit each remaining object on the stack is turned
        // away without its children. An inactive object hides everything below it.
        if (found || !o.activeInHierarchy()) return false;
        if (o.name() == name && !o.destroyRequested()) found = &o;
        return !found;
    });
    return found;
}

GameObject* World::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (found || !o.activeInHierarchy()) return false;
        if (o.tag() == tag && !o.destroyRequested()) found = &o;
        return !found;
    });
    return found;
}

std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return false;
        if (o.tag() == tag) out.push_back(&o);
        return true;
    });
    return out;
}

Component* World::findObjectOfType(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    forEachObject([&](GameObject& o) {
        // includeInactive lifts two tests: the object's activity here and the component's own
        // enabled state below.
        if (found || (!includeInactive && !o.activeInHierarchy())) return false;
        for (auto& c : o.components())
            if (c->type().isA(type) && (includeInactive || c->enabled()) && !c->destroyRequested()) {
                found = c.get();
                break;
            }
        return !found;
    });
    return found;
}

std::vector<Component*> World::findObjectsOfType(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    forEachObject([&](GameObject& o) {
        if (!includeInactive && !o.activeInHierarchy()) return false;
        for (auto& c : o.components())
            if (c->type().isA(type) && (includeInactive || c->enabled())) out.push_back(c.get());
        return true;
    });
    return out;
}

// --- the frame ---

void World::beginFrameClock(float realDeltaTime) {
    // A negative step would turn the clock back.
    if (realDeltaTime < 0.0f) realDeltaTime = 0.0f;
    _clock.unscaledDeltaTime = realDeltaTime;
    _clock.realTime += realDeltaTime;
    float scaled = realDeltaTime * std::max(_clock.timeScale, 0.0f);
    // The cap applies to game time alone, so after a long stall the game falls behind real time
    // instead of leaping. A frame of 0.02 s at timeScale 0.5 counts as 0.01 before the cap.
    _clock.frameDeltaTime = std::min(scaled, FixedStepClock::kMaxFrameTime);
    _clock.time += _clock.frameDeltaTime;
    _clock.deltaTime = _clock.frameDeltaTime;
}

void World::runPhysicsStep() {
    const float step = _clock.fixedDeltaTime;
    _clock.inFixedStep = true;
    _clock.fixedTime += step;
    // Code run inside the step reads the step length as deltaTime; the frame's value is put back
    // at the end.
    _clock.deltaTime = step;
    runPendingStarts();
    {
        ZZ_PROFILE_SCOPE("Per-step updates");
        _fixedUpdate.forEach([](Behaviour* b) {
            // A behaviour enabled during this walk may already be listed while its start is still
            // pending, so it is passed over until started.
            if (b->_started) b->fixedUpdate();
        });
    }
    forEachSystem([step](WorldSystem& s) { s.simulate(step); });
    _routines->resumeAfterPhysicsStep();
    _clock.inFixedStep = false;
    _clock.deltaTime = _clock.frameDeltaTime;
}

void World::dispatchGui() {
    ZZ_PROFILE_SCOPE("UI");
    // Every system has begun its GUI before the first onGUI, and none ends it until the last has
    // returned.
    forEachSystem([](WorldSystem& s) { s.beginGui(); });
    _gui.forEach([](Behaviour* b) {
        if (b->_started) b->onGUI();
    });
    forEachSystem([](WorldSystem& s) { s.endGui(); });
}

// One frame, in the order the game relies on: input, pending starts, the physics steps due
// (each: per-step callbacks, simulation, contact callbacks), per-frame callbacks, routines and
// timed calls, animation, after-update callbacks, rendering and GUI, then deferred destruction
// and scene changes.
void World::runFrame(float realDeltaTime) {
    // With several worlds, current() must name the one whose callbacks are running.
    makeCurrent();
    Profiler::beginFrame();
    // Frames count from 1 while they run, so a routine started between frames (at a scene
    // load, before the first frame) is resumed in the very next one.
    ++_clock.frameCount;
    beginFrameClock(realDeltaTime);
    forEachSystem([](WorldSystem& s) { s.beginFrame(); });
    runPendingStarts();

    const int steps = _stepClock.advance(_clock.frameDeltaTime, _clock.fixedDeltaTime);
    {
        ZZ_PROFILE_SCOPE("Physics steps");
        for (int i = 0; i < steps; ++i) runPhysicsStep();
    }

    // Objects made during the physics steps are started here, so they take part in this frame's
    // updates.
    runPendingStarts();
    {
        ZZ_PROFILE_SCOPE("Updates");
        _update.forEach([](Behaviour* b) {
            if (b->_started) b->update();
        });
    }
    {
        ZZ_PROFILE_SCOPE("Routines");
        _routines->resumeFrame();
        // Timed calls come after the updates and the resumed routines, measured in game time, so
        // they stand still while timeScale is 0.
        _timers->run(_clock.time);
    }

    const float dt = _clock.frameDeltaTime;
    forEachSystem([dt](WorldSystem& s) { s.animate(dt); });
    {
        ZZ_PROFILE_SCOPE("After-update");
        _lateUpdate.forEach([](Behaviour* b) {
            if (b->_started) b->lateUpdate();
        });
    }

    forEachSystem([](WorldSystem& s) { s.render(); });
    dispatchGui();

    {
        ZZ_PROFILE_SCOPE("Destruction");
        // Until here, objects given to destroy in this frame are still there for animation,
        // rendering and GUI.
        flushDestroyed();
    }
    {
        ZZ_PROFILE_SCOPE("Frame end");
        forEachSystem([](WorldSystem& s) { s.endFrame(); });
    }
    Profiler::endFrame();
}

}  // namespace zz
