#pragma once
// A world for the six zombie states: a zombie without an animator (the agent moves it at its
// own speed, the states turn it), its sensor, its target trigger, a waypoint network, and
// stimuli placed by the test. With the initial state None the machine keeps no state current,
// so a test drives one state by hand (enter, update, look-at pass) between real frames while
// setting the threats itself; with a real initial state the machine switches as in the game.
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/AIZombieState_Alerted1.h"
#include "game/ai/AIZombieState_Attack1.h"
#include "game/ai/AIZombieState_Feeding1.h"
#include "game/ai/AIZombieState_Idle1.h"
#include "game/ai/AIZombieState_Patrol1.h"
#include "game/ai/AIZombieState_Pursuit1.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <cmath>

namespace statestest {

using aitest::json;
using game::AIStateType;
using game::AITargetType;

inline json vec(const zz::Vector3& v) { return {v.x, v.y, v.z}; }

// The point `distance` away from `from` in the horizontal plane, `degrees` to the right of +z.
inline zz::Vector3 around(const zz::Vector3& from, float degrees, float distance, float height = 0.0f) {
    const float a = degrees * zz::math::kDegToRad;
    return from + zz::Vector3(std::sin(a) * distance, height, std::cos(a) * distance);
}

// A kinematic object with a collider, so it meets the sensor as a moving body and stays out
// of the navigation mesh.
inline json thing(const std::string& name, const std::string& tag, const std::string& layer, const zz::Vector3& at,
                  json collider) {
    return {{"name", name},
            {"tag", tag},
            {"layer", layer},
            {"position", vec(at)},
            {"components", {collider, {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}}}};
}
inline json player(const zz::Vector3& at, const std::string& name = "Player") {
    return thing(name, "Player", "Player", at, {{"type", "CapsuleCollider"}, {"fields", {{"radius", 0.4}, {"height", 1.8}}}});
}
inline json noise(const std::string& name, const zz::Vector3& at, float radius) {
    return thing(name, "AI Sound Emitter", "Default", at,
                 {{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", radius}}}});
}
inline json beam(const std::string& name, const zz::Vector3& at) {
    return thing(name, "Flash Light", "Default", at,
                 {{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}, {"size", {1, 1, 20}}}}});
}
inline json food(const std::string& name, const zz::Vector3& at) {
    return thing(name, "AI Food", "Visual Aggravator", at, {{"type", "BoxCollider"}, {"fields", {{"size", {0.4, 0.3, 0.4}}}}});
}

struct ZombieSetup {
    AIStateType initial = AIStateType::None;  // None: no state current, the test drives one
    zz::Vector3 position{0.0f, 0.0f, -8.0f};
    float yaw = 0.0f;                         // degrees; 0 faces +z
    float agentSpeed = 1.0f;
    std::vector<zz::Vector3> waypoints{{0, 0, 8}, {8, 0, 8}, {8, 0, -8}, {-8, 0, -8}};
    json machine = json::object();            // extra AIZombieStateMachine fields
    json states = json::object();             // {"AIZombieState_Alerted1": {fields}}
    json others = json::array();              // stimuli and other objects
};

struct ZombieStatesRig : aitest::ZombieTestWorld {
    game::AIZombieStateMachine* z = nullptr;

    void load(const ZombieSetup& s) {
        json network = json::array();
        json points = json::array();
        for (size_t i = 0; i < s.waypoints.size(); ++i) {
            const std::string name = "Waypoint " + std::to_string(i);
            points.push_back({{"name", name}, {"position", vec(s.waypoints[i])}});
            network.push_back("Waypoints/" + name);
        }
        json machine = {{"_targetTrigger", "Zombie Group/Target Trigger"},
                        {"_sensorTrigger", "Zombie Group/Zombie/Sensor"},
                        {"_waypointNetwork", "Waypoints"},
                        {"_currentStateType", static_cast<int>(s.initial)}};
        for (auto& [k, v] : s.machine.items()) machine[k] = v;
        json components = {{{"type", "AIZombieStateMachine"}, {"fields", machine}},
                           {{"type", "NavMeshAgent"},
                            {"fields", {{"radius", 0.4}, {"height", 1.8}, {"speed", s.agentSpeed}, {"stoppingDistance", 0.5}}}},
                           {{"type", "CapsuleCollider"}, {"fields", {{"radius", 0.35}, {"height", 1.8}, {"center", {0, 0.9, 0}}}}}};
        for (const char* type : {"AIZombieState_Idle1", "AIZombieState_Patrol1", "AIZombieState_Alerted1",
                                 "AIZombieState_Pursuit1", "AIZombieState_Attack1", "AIZombieState_Feeding1"}) {
            json c = {{"type", type}};
            if (s.states.contains(type)) c["fields"] = s.states[type];
            components.push_back(c);
        }
        json sensor = {{"name", "Sensor"},
                       {"components",
                        {{{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 10}, {"center", {0, 1.6, 0}}}}},
                         {{"type", "AISensor"}}}}};
        json objects = json::array();
        objects.push_back({{"name", "Waypoints"},
                           {"components", {{{"type", "AIWaypointNetwork"}, {"fields", {{"Waypoints", network}}}}}},
                           {"children", points}});
        objects.push_back(
            {{"name", "Zombie Group"},
             {"children",
              {{{"name", "Zombie"},
                {"position", vec(s.position)},
                {"rotation", {0, s.yaw, 0}},
                {"components", components},
                {"children", {sensor}}},
               {{"name", "Target Trigger"},
                {"position", vec(s.position)},
                {"components",
                 {{{"type", "SphereCollider"}, {"enabled", false}, {"fields", {{"isTrigger", true}, {"radius", 1}}}}}}}}}});
        for (const json& o : s.others) objects.push_back(o);
        loadObjects(objects);
        z = zombie();
    }

    template <class S>
    S* state() const {
        return z->getComponent<S>();
    }
    zz::NavMeshAgent* agent() const { return z->navAgent(); }
    zz::Collider* collider(const std::string& object) const { return component<zz::Collider>(object); }
    zz::Vector3 at(const std::string& object) const { return find(object)->transform().position(); }

    // Writes a threat record for this frame, as perception would.
    void see(AITargetType type, const std::string& object, float distance = -1.0f) {
        const zz::Vector3 p = at(object);
        z->VisualThreat.Set(type, collider(object), p, distance < 0 ? glm::distance(z->sensorPosition(), p) : distance);
    }
    void hear(const std::string& object, float distance = -1.0f) {
        const zz::Vector3 p = at(object);
        z->AudioThreat.Set(AITargetType::Audio, collider(object), p,
                           distance < 0 ? glm::distance(z->sensorPosition(), p) : distance);
    }
    void target(AITargetType type, const std::string& object) {
        const zz::Vector3 p = at(object);
        z->SetTarget(type, collider(object), p, glm::distance(z->transform().position(), p));
    }
    // Frames until the machine's recorded type is no longer `type`, at most `seconds`; the game
    // time of the switch, or a negative number.
    double timeLeaving(AIStateType type, double seconds) {
        const double end = now() + seconds;
        while (now() < end) {
            frame();
            if (z->currentStateType() != type) return now();
        }
        return -1.0;
    }
};

}  // namespace statestest
