#include "game/ai/AIZombieState_Patrol1.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState_Patrol1) {
    type.field("_turnOnSpotThreshold", &AIZombieState_Patrol1::_turnOnSpotThreshold);
    type.field("_slerpSpeed", &AIZombieState_Patrol1::_slerpSpeed);
    type.field("_speed", &AIZombieState_Patrol1::_speed).range(0, 3);
    type.state("_arrivalPending", &AIZombieState_Patrol1::_arrivalPending);
    type.state("_entryWaypoint", &AIZombieState_Patrol1::_entryWaypoint);
}

void AIZombieState_Patrol1::OnEnterState() {
    zz::log("Entering Patrol State");
    AIZombieState::OnEnterState();
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return;
    z->NavAgentControl(true, false);
    z->setSeeking(0);
    z->setFeeding(false);
    z->setAttackType(0);
    // The speed is left to the first update, which knows whether the path is ready.
    if (zz::NavMeshAgent* agent = z->navAgent()) {
        agent->setDestination(z->GetWaypointPosition(false));
        agent->setIsStopped(false);
    }
    _arrivalPending = true;
    _entryWaypoint = z->currentWaypoint();
}

void AIZombieState_Patrol1::moveOnIfAlreadyThere(AIZombieStateMachine& z) {
    _arrivalPending = false;
    // Reached by a contact that went on from before (no entry reported), the waypoint still the
    // one patrolling began with (an entry in the meantime has moved on already), and the zombie
    // truly next to it (not a reach left over from an earlier target).
    if (!z.isTargetReached() || z.targetType() != AITargetType::Waypoint || z.currentWaypoint() != _entryWaypoint)
        return;
    if (glm::distance(z.transform().position(), z.targetPosition()) > z.stoppingDistance() + 1.0f) return;
    const zz::Vector3 next = z.GetWaypointPosition(true);
    if (zz::NavMeshAgent* agent = z.navAgent()) agent->setDestination(next);
}

AIStateType AIZombieState_Patrol1::OnUpdate() {
    using steering::switchTo;
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return AIStateType::Patrol;
    // The hungrier the zombie, the farther away food tempts it off its round.
    auto withinHunger = [](const AIZombieStateMachine& m) {
        return m.VisualThreat.distance() / m.sensorRadius() < 1.0f - m.satisfaction();
    };
    if (AIStateType next = reactAsCalm(*z, AIStateType::Patrol, withinHunger); next != AIStateType::Patrol) return next;

    zz::NavMeshAgent* agent = z->navAgent();
    if (!agent) return AIStateType::Patrol;
    if (_arrivalPending && !agent->pathPending()) moveOnIfAlreadyThere(*z);
    if (agent->pathPending()) {
        z->setSpeed(0.0f);
        return AIStateType::Patrol;
    }
    z->setSpeed(_speed);

    zz::Transform& t = z->transform();
    if (zz::math::angle(t.forward(), agent->steeringTarget() - t.position()) > _turnOnSpotThreshold)
        return switchTo(*z, AIStateType::Alerted, "next corner too far to the side: turning on the spot");

    const zz::Vector3 desired = agent->desiredVelocity();
    if (!z->useRootRotation() && desired != zz::Vector3(0.0f))
        steering::slerpTowards(t, zz::math::lookRotation(desired), zz::Time::deltaTime() * _slerpSpeed);

    if (agent->isPathStale() || !agent->hasPath() || agent->pathStatus() != zz::NavPathStatus::Complete)
        agent->setDestination(z->GetWaypointPosition(true));
    return AIStateType::Patrol;
}

void AIZombieState_Patrol1::OnDestinationReached(bool isReached) {
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z || !isReached || z->targetType() != AITargetType::Waypoint) return;
    const zz::Vector3 next = z->GetWaypointPosition(true);
    if (zz::NavMeshAgent* agent = z->navAgent()) agent->setDestination(next);
}

}  // namespace game
