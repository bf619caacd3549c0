/*
 * Keeps the zombie on the spot while it turns to look for what caught its attention. Each update
 * first lets the threats replace the target, then turns according to that target, and leaves for
 * Pursuit or Patrol once the zombie faces the right way. The player, or food when nothing else is
 * on, leads to Pursuit without any turning. The chosen direction lives in the machine's seeking
 * value, which the animator gets too.
 */
#include "game/ai/AIZombieState_Alerted1.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"
#include <cmath>

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState_Alerted1) {
    using S = AIZombieState_Alerted1;
    type.field("_maxDuration", &S::_maxDuration).range(1, 60);
    type.field("_waypointAngleThreshold", &S::_waypointAngleThreshold);
    type.field("_threatAngleThreshold", &S::_threatAngleThreshold);
    type.field("_directionChangeTime", &S::_directionChangeTime);
    type.field("_slerpSpeed", &S::_slerpSpeed);
    type.state("_timer", &S::_timer);
    type.state("_directionChangeTimer", &S::_directionChangeTimer);
}

void AIZombieState_Alerted1::OnEnterState() {
    zz::log("Entering Alerted State");
    AIZombieState::OnEnterState();
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return;
    z->NavAgentControl(true, false);
    z->setSpeed(0.0f);
    z->setSeeking(0);
    z->setFeeding(false);
    z->setAttackType(0);
    _timer = _maxDuration;
    // Starting at 0 holds the first turn back until `_directionChangeTime` has passed; until then
    // seeking stays 0.
    _directionChangeTimer = 0.0f;
}

// Picks the turning direction once the last decision is old enough: towards the target when
// `wise`, else at random.
void AIZombieState_Alerted1::decideTurn(float signedAngle, bool wise) {
    if (_directionChangeTimer <= _directionChangeTime) return;
    const float direction = wise ? signedAngle : zz::Random::range(-1.0f, 1.0f);
    _zombieStateMachine->setSeeking(static_cast<int>(zz::math::sign(direction)));
    _directionChangeTimer = 0.0f;
}

AIStateType AIZombieState_Alerted1::OnUpdate() {
    using steering::switchTo;
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return AIStateType::Alerted;
    const float dt = zz::Time::deltaTime();
    _timer -= dt;
    _directionChangeTimer += dt;
    zz::NavMeshAgent* agent = z->navAgent();

    // Running out does not leave the state: it sends the agent towards the waypoint and starts the
    // time again.
    if (_timer <= 0.0f) {
        if (agent && agent->isOnNavMesh()) {
            agent->setDestination(z->GetWaypointPosition(false));
            agent->resume();
        }
        _timer = _maxDuration;
    }

    if (z->VisualThreat.type() == AITargetType::Visual_Player) {
        z->SetTarget(z->VisualThreat);
        return switchTo(*z, AIStateType::Pursuit, "sees the player");
    }
    if (z->AudioThreat.type() == AITargetType::Audio) {
        z->SetTarget(z->AudioThreat);
        _timer = _maxDuration;
    }
    // Tested after the noise, so when both are present the light ends up as the target.
    if (z->VisualThreat.type() == AITargetType::Visual_Light) {
        z->SetTarget(z->VisualThreat);
        _timer = _maxDuration;
    }
    if (z->AudioThreat.type() == AITargetType::None && z->VisualThreat.type() == AITargetType::Visual_Food &&
        z->targetType() == AITargetType::None) {
        z->SetTarget(z->VisualThreat);
        return switchTo(*z, AIStateType::Pursuit, "sees food and has nothing else to do");
    }

    zz::Transform& t = z->transform();
    const AITargetType target = z->targetType();
    // While the path is still being computed there is no steering target to face, so a waypoint
    // then falls through to the random turn below.
    if (target == AITargetType::Waypoint && agent && !agent->pathPending()) {
        const float angle = FindSignedAngle(t.forward(), agent->steeringTarget() - t.position());
        if (std::fabs(angle) < _waypointAngleThreshold)
            return switchTo(*z, AIStateType::Patrol, "faces the path to its waypoint");
        decideTurn(angle, true);
    } else if ((target == AITargetType::Visual_Light || target == AITargetType::Audio) && !z->isTargetReached()) {
        const float angle = FindSignedAngle(t.forward(), z->targetPosition() - t.position());
        if (target == AITargetType::Audio && std::fabs(angle) < _threatAngleThreshold)
            return switchTo(*z, AIStateType::Pursuit, "faces the noise");
        // The timer is tested here as well so that the random number is drawn only when a decision
        // is due. An intelligence of 0.5 turns the right way on purpose in about half the
        // decisions.
        if (_directionChangeTimer > _directionChangeTime) decideTurn(angle, zz::Random::value() < z->intelligence());
    } else {
        decideTurn(0.0f, false);
    }

    if (z->useRootRotation()) return AIStateType::Alerted;  // the turning clip turns the zombie
    // Seeking gives the sign: 0.02 seconds at a speed of 45 turns by 0.9 one way, -0.9 the other,
    // and not at all at 0.
    steering::turnAboutVertical(t, dt * _slerpSpeed * static_cast<float>(z->seeking()));
    return AIStateType::Alerted;
}

}  // namespace game
