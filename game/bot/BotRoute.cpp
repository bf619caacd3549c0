/*
 * Builds an ordered list of steps from the children of the scene's route object and hands out the
 * one to work on now. load() fills the list and rewinds the index. current() then passes over
 * steps that are gone, already met or on another floor, while advance() drops one the caller has
 * finished or given up on. Both move the same index, and only forward, so a step once passed is
 * not tried again before the next load().
 */
#include "game/bot/BotRoute.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/bot/BotGoal.h"
#include "game/core/WaveTrigger.h"
#include "game/interaction/DynamicObject.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/ElevatorSwitch.h"
#include <cmath>

namespace game {

namespace {
// Equal to the gap in BotMover::near(), so a marker accepted here can also count as reached;
// change both together.
constexpr float kFloorGap = 1.6f;  // m between the feet and a marker on another floor
}

bool BotRoute::load(zz::World& world) {
    _goals.clear();
    _next = 0;
    zz::GameObject* route = world.find("Bot Route");
    if (!route) return false;
    for (zz::Transform* child : route->transform().children()) {
        BotGoal* goal = child ? child->getComponent<BotGoal>() : nullptr;
        if (!goal) continue;
        if (goal->kind() == BotGoal::Action::Unknown) {
            zz::Log::write("Bot Route: " + child->gameObject().path() + ": unknown action '" + goal->action +
                           "' (walk, take, open, call, ride, clear or exit); the step is left out");
            continue;
        }
        _goals.push_back(goal);
    }
    return !_goals.empty();
}

DynamicObject* BotRoute::doorOf(const BotGoal& goal) {
    zz::GameObject* t = goal.target.get();
    return t ? t->getComponent<DynamicObject>() : nullptr;
}

Elevator* BotRoute::carOf(const BotGoal& goal) {
    zz::GameObject* t = goal.target.get();
    const ElevatorSwitch* s = t ? t->getComponent<ElevatorSwitch>() : nullptr;
    return s ? s->elevator() : nullptr;
}

WaveTrigger* BotRoute::waveOf(const BotGoal& goal) {
    zz::GameObject* t = goal.target.get();
    return t ? t->getComponent<WaveTrigger>() : nullptr;
}

std::string BotRoute::describe(const BotGoal& goal) { return goal.gameObject().name(); }

// A lost target or component counts as met, so a broken step cannot hold up the route.
bool BotRoute::satisfied(const BotGoal& goal) {
    switch (goal.kind()) {
    case BotGoal::Action::Take: return !goal.target.get();
    case BotGoal::Action::Open: {
        const DynamicObject* door = doorOf(goal);
        return !door || door->doorOpen;
    }
    case BotGoal::Action::Call:
    case BotGoal::Action::Ride: {
        const Elevator* car = carOf(goal);
        return !car || (car->CurrentFloor() == goal.floor && !car->moving());
    }
    case BotGoal::Action::Clear: {
        const WaveTrigger* wave = waveOf(goal);
        return !wave || wave->state() == WaveTrigger::WaveState::Cleared;
    }
    // Walking leaves nothing in the world to test; BotPlayer calls advance() on arrival.
    default: return false;
    }
}

bool BotRoute::elsewhere(const BotGoal& goal, const zz::Vector3& feet) {
    return std::fabs(goal.transform().position().y - feet.y) >= kFloorGap;
}

BotGoal* BotRoute::current(const zz::Vector3& feet) {
    while (_next < _goals.size()) {
        BotGoal* goal = _goals[_next].get();
        // With feet at height 0 and a marker at 3, the gap of 3 exceeds 1.6 and the step is passed
        // over.
        if (goal && !satisfied(*goal) && !elsewhere(*goal, feet)) return goal;
        ++_next;
    }
    return nullptr;
}

void BotRoute::advance() {
    if (_next < _goals.size()) ++_next;
}

}  // namespace game
