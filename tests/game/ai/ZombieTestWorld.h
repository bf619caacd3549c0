#pragma once
// A world for the zombie's tests: scenes written as JSON (or the real test scene with test
// states added to its zombie), stepped frame by frame at 50 frames per second so that every
// frame runs exactly one physics step.
#include "engine/audio/Audio.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIState.h"
#include "game/ai/AIZombieState.h"
#include "game/ai/AIZombieStateMachine.h"
#include <nlohmann/json.hpp>
#include <fstream>
#include <string>
#include <vector>

namespace aitest {

using nlohmann::json;

// A state whose type and answer come from its fields: it returns `next` from OnUpdate (its own
// type when `next` is -1) and counts what happens to it. Perception is the real one.
class TestZombieState : public game::AIZombieState {
    ZZ_COMPONENT(TestZombieState, game::AIZombieState)

    int stateType = 1;
    int next = -1;
    int enters = 0, exits = 0, updates = 0;
    std::vector<bool> destinations;

    game::AIStateType GetStateType() override { return static_cast<game::AIStateType>(stateType); }
    game::AIStateType OnUpdate() override {
        ++updates;
        return static_cast<game::AIStateType>(next < 0 ? stateType : next);
    }
    void OnEnterState() override {
        AIZombieState::OnEnterState();
        ++enters;
    }
    void OnExitState() override { ++exits; }
    void OnDestinationReached(bool reached) override { destinations.push_back(reached); }
};

// The same on the plain state base, for machines that are not zombies.
class TestBaseState : public game::AIState {
    ZZ_COMPONENT(TestBaseState, game::AIState)

    int stateType = 1;
    int next = -1;
    int enters = 0, exits = 0;
    std::vector<game::AITriggerEventType> events;

    game::AIStateType GetStateType() override { return static_cast<game::AIStateType>(stateType); }
    game::AIStateType OnUpdate() override { return static_cast<game::AIStateType>(next < 0 ? stateType : next); }
    void OnEnterState() override { ++enters; }
    void OnExitState() override { ++exits; }
    void OnTriggerEvent(game::AITriggerEventType t, zz::Collider&) override { events.push_back(t); }
};

// A zombie of a further class: the zombie states must not accept it.
class TestZombieSubclass : public game::AIZombieStateMachine {
    ZZ_COMPONENT(TestZombieSubclass, game::AIZombieStateMachine)
};

// Collects "OnDead" messages on a zombie's parent.
class DeathListener : public zz::Behaviour {
    ZZ_COMPONENT(DeathListener, zz::Behaviour)
    int deaths = 0;
    void OnDead() { ++deaths; }
};

inline json readJson(const std::string& contentName) {
    std::ifstream in(zz::Assets::path(contentName));
    return json::parse(in);
}

inline json state(int type, int next = -1) {
    return {{"type", "TestZombieState"}, {"fields", {{"stateType", type}, {"next", next}}}};
}

// The object entry named `name` among `objects` (searching children too), or null.
inline json* findEntry(json& objects, const std::string& name) {
    for (json& o : objects) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (json* f = findEntry(o["children"], name)) return f;
    }
    return nullptr;
}

struct ZombieTestWorld {
    static constexpr float kFrame = 0.02f;

    zz::World world;

    ZombieTestWorld() {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        world.makeCurrent();
        zz::Time::setTimeScale(1.0f);
        zz::Random::seed(7);
        zz::Log::clear();
    }

    // The real test scene; `edit` may change its objects (add test states) before it loads.
    template <class Edit>
    void loadTestScene(Edit&& edit) {
        json doc = readJson("scenes/ai_test.json");
        edit(doc["objects"]);
        load(doc);
    }
    void load(const json& doc) {
        world.system<zz::SceneManager>().loadNow(zz::SceneFile::fromJson(doc, "test scene"));
    }
    // A scene of these objects with a registry and a 30 x 30 floor.
    void loadObjects(json objects, bool registry = true) {
        json all = json::array();
        if (registry) all.push_back({{"name", "GameSceneManager"}, {"components", {{{"type", "GameSceneManager"}}}}});
        all.push_back({{"name", "Floor"},
                       {"position", {0, -0.5, 0}},
                       {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {30, 1, 30}}}}}}}});
        for (json& o : objects) all.push_back(std::move(o));
        load({{"name", "Test"}, {"settings", {{"navigation", json::object()}}}, {"objects", all}});
    }

    zz::GameObject* find(const std::string& name) const { return world.find(name); }
    template <class T>
    T* component(const std::string& object) const {
        zz::GameObject* o = find(object);
        return o ? o->getComponent<T>() : nullptr;
    }
    game::AIZombieStateMachine* zombie(const std::string& name = "Zombie") const {
        return component<game::AIZombieStateMachine>(name);
    }

    void frame() { world.runFrame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the game clock reaches `t`.
    void runUntil(double t) {
        while (world.clock().time + 1e-6 < t) frame();
    }
    double now() const { return world.clock().time; }
};

}  // namespace aitest
