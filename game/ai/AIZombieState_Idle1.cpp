/*
 * Waits out a random time while watching for threats: entry draws _idleTime and drops the target,
 * and each update lets reactAsCalm decide first, advancing the timer only when it asks for no
 * change. Once the time is over, the agent gets its destination before Alerted takes over, so that
 * a path is already requested by then.
 */
#include "game/ai/AIZombieState_Idle1.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState_Idle1) {
    type.field("_idleTimeRange", &AIZombieState_Idle1::_idleTimeRange);
    type.state("_idleTime", &AIZombieState_Idle1::_idleTime);
    type.state("_timer", &AIZombieState_Idle1::_timer);
}

void AIZombieState_Idle1::OnEnterState() {
    zz::log("Entering Idle State");
    AIZombieState::OnEnterState();
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return;
    _idleTime = zz::Random::range(_idleTimeRange.x, _idleTimeRange.y);
    _timer = 0.0f;
    z->NavAgentControl(true, false);
    z->setSpeed(0.0f);
    z->setSeeking(0);
    z->setFeeding(false);
    z->setAttackType(0);
    // The agent keeps its path and is not stopped: only the target goes.
    z->ClearTarget();
}

AIStateType AIZombieState_Idle1::OnUpdate() {
    using steering::switchTo;
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return AIStateType::Idle;
    // Standing, any food seen tempts it.
    if (AIStateType next = reactAsCalm(*z, AIStateType::Idle, [](const AIZombieStateMachine&) { return true; });
        next != AIStateType::Idle)
        return next;
    _timer += zz::Time::deltaTime();
    if (_timer <= _idleTime) return AIStateType::Idle;
    // Without an agent on the mesh no destination is set, but the zombie becomes alert all the
    // same.
    if (zz::NavMeshAgent* agent = z->navAgent(); agent && agent->isOnNavMesh()) {
        // Passing false keeps the current waypoint, so a visit to Idle does not skip one.
        agent->setDestination(z->GetWaypointPosition(false));
        agent->resume();
    }
    return switchTo(*z, AIStateType::Alerted, "idle time over: heading for the waypoint");
}

}  // namespace game
