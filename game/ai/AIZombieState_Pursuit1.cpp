/*
 * Chases the state machine's current target through a fixed order of checks in each update: time
 * limit, melee reach, arrival, path, movement and re-targeting. The first one with a reason to
 * leave returns the next state and the later ones are skipped. move() turns the body along the
 * agent's desired velocity; retarget() weighs the current target against VisualThreat and
 * AudioThreat, with repath() limiting how often the agent gets a new destination. The target must
 * be set before this state is entered, since entry sends the agent straight to it.
 */
#include "game/ai/AIZombieState_Pursuit1.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState_Pursuit1) {
    using S = AIZombieState_Pursuit1;
    type.field("_speed", &S::_speed).range(0, 10);
    type.field("_lookAtWeight", &S::_lookAtWeight).range(0, 1);
    type.field("_lookAtAngleThreshold", &S::_lookAtAngleThreshold).range(0, 90);
    type.field("_slerpSpeed", &S::_slerpSpeed);
    type.field("_repathDistanceMultiplier", &S::_repathDistanceMultiplier);
    type.field("_repathVisualMinDuration", &S::_repathVisualMinDuration);
    type.field("_repathVisualMaxDuration", &S::_repathVisualMaxDuration);
    type.field("_repathAudioMinDuration", &S::_repathAudioMinDuration);
    type.field("_repathAudioMaxDuration", &S::_repathAudioMaxDuration);
    type.field("_maxDuration", &S::_maxDuration);
    type.state("_timer", &S::_timer);
    type.state("_repathTimer", &S::_repathTimer);
    type.state("_currentLookAtWeight", &S::_currentLookAtWeight);
}

void AIZombieState_Pursuit1::OnEnterState() {
    zz::log("Entering Pursuit State");
    AIZombieState::OnEnterState();
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return;
    z->NavAgentControl(true, false);
    z->setSeeking(0);
    z->setFeeding(false);
    z->setAttackType(0);
    _timer = 0.0f;
    _repathTimer = 0.0f;
    if (zz::NavMeshAgent* agent = z->navAgent()) {
        agent->setDestination(z->targetPosition());
        agent->setIsStopped(false);
    }
    _currentLookAtWeight = 0.0f;
}

AIStateType AIZombieState_Pursuit1::OnUpdate() {
    using steering::switchTo;
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return AIStateType::Pursuit;
    const float dt = zz::Time::deltaTime();
    _timer += dt;
    _repathTimer += dt;

    // Tested before anything else, so the limit ends the chase even with the player within reach.
    if (_timer > _maxDuration) return switchTo(*z, AIStateType::Patrol, "chased too long");
    // The target type is the one stored so far: retarget() refreshes it only at the end of an
    // update.
    if (z->targetType() == AITargetType::Visual_Player && z->inMeleeRange())
        return switchTo(*z, AIStateType::Attack, "the player is within melee reach");
    // A reached player is not handled here but falls through to move().
    if (z->isTargetReached()) {
        const AITargetType target = z->targetType();
        if (target == AITargetType::Visual_Light || target == AITargetType::Audio) {
            // A light or noise is dropped once reached. Food below stays the target, because
            // Feeding turns to targetPosition() and moves the head towards it.
            z->ClearTarget();
            return switchTo(*z, AIStateType::Alerted, "reached the light or noise");
        }
        if (target == AITargetType::Visual_Food) {
            zz::log("Food Reached");
            return switchTo(*z, AIStateType::Feeding, "reached the food");
        }
    }

    // A path still being computed has no status yet: it is not an unusable one.
    zz::NavMeshAgent* agent = z->navAgent();
    if (!agent || agent->isPathStale() ||
        (!agent->pathPending() && (!agent->hasPath() || agent->pathStatus() != zz::NavPathStatus::Complete)))
        return switchTo(*z, AIStateType::Alerted, "the path is stale, missing or incomplete");

    if (agent->pathPending()) {
        // The zombie stands while its path is computed, but retarget() still runs, so a change of
        // threat is noticed meanwhile.
        z->setSpeed(0.0f);
    } else if (AIStateType next = move(*z); next != AIStateType::Pursuit) {
        return next;
    }
    return retarget(*z);
}

// Turns the zombie while the path is ready; Alerted when a reached target needs no more running.
AIStateType AIZombieState_Pursuit1::move(AIZombieStateMachine& z) {
    z.setSpeed(_speed);
    zz::Transform& t = z.transform();
    const bool reached = z.isTargetReached();
    // The agent needs no null check here, as OnUpdate() leaves the state before this call when
    // there is none.
    const zz::Vector3 desired = z.navAgent()->desiredVelocity();
    if (!z.useRootRotation() && z.targetType() == AITargetType::Visual_Player &&
        z.VisualThreat.type() == AITargetType::Visual_Player && reached) {
        // The player's position is reached but he is outside melee reach, or OnUpdate() would have
        // switched to Attack: the zombie faces him and the chase goes on.
        t.setRotation(steering::faceAtOwnHeight(t, z.targetPosition()));
    } else if (!z.useRootRotation() && !reached && desired != zz::Vector3(0.0f)) {
        // A zero desired velocity gives lookRotation no direction, so the condition above excludes
        // it and the heading is kept.
        steering::slerpTowards(t, zz::math::lookRotation(desired), zz::Time::deltaTime() * _slerpSpeed);
    } else if (reached) {
        return steering::switchTo(z, AIStateType::Alerted, "reached the target and sees nothing");
    }
    return AIStateType::Pursuit;
}

void AIZombieState_Pursuit1::repath(AIZombieStateMachine& z, const AITarget& threat, float minDelay, float maxDelay) {
    // The stored target serves as the old position, so callers must call repath() before
    // SetTarget(); the other way round the two would match and the agent would not be sent on.
    if (z.targetPosition() == threat.position()) return;
    // With the default multiplier, a player 20 units away gives 0.7 s. At 1 unit the 0.035 s is
    // raised to 0.05 s, and at 200 units the 7 s is cut to 5 s.
    const float delay = std::clamp(threat.distance() * _repathDistanceMultiplier, minDelay, maxDelay);
    if (delay < _repathTimer) {
        if (zz::NavMeshAgent* agent = z.navAgent()) agent->setDestination(threat.position());
        _repathTimer = 0.0f;
    }
}

static int colliderId(const AITarget& t) {
    zz::Collider* c = t.collider();
    // -1 stands for a threat without a collider, so the id comparisons in retarget() need no null
    // check.
    return c ? c->instanceId() : -1;
}

// Ranks the threats: a visible player comes before a light, and a light before a noise. Seen food
// is not tested at all, so it neither replaces a target nor keeps a noise from being considered.
AIStateType AIZombieState_Pursuit1::retarget(AIZombieStateMachine& z) {
    using steering::switchTo;
    const AITarget& seen = z.VisualThreat;
    const AITarget& heard = z.AudioThreat;
    const AITargetType target = z.targetType();

    if (seen.type() == AITargetType::Visual_Player) {
        repath(z, seen, _repathVisualMinDuration, _repathVisualMaxDuration);
        z.SetTarget(seen);
        return AIStateType::Pursuit;
    }
    // Out of sight: run on to where the player was last seen.
    if (target == AITargetType::Visual_Player) return AIStateType::Pursuit;

    if (seen.type() == AITargetType::Visual_Light) {
        if (target == AITargetType::Visual_Light) {
            // The collider tells whether this is the light already being chased. The same one is
            // followed without leaving the chase; another becomes the target and is handed to
            // Alerted, which turns the zombie first.
            if (z.targetColliderID() == colliderId(seen)) {
                repath(z, seen, _repathVisualMinDuration, _repathVisualMaxDuration);
                z.SetTarget(seen);
                return AIStateType::Pursuit;
            }
            z.SetTarget(seen);
            return switchTo(z, AIStateType::Alerted, "sees another light");
        }
        if (target == AITargetType::Visual_Food || target == AITargetType::Audio) {
            z.SetTarget(seen);
            return switchTo(z, AIStateType::Alerted, "sees a light");
        }
        return AIStateType::Pursuit;
    }

    // Noises count only from here on, with neither a player nor a light in view and no player
    // being chased.
    if (heard.type() != AITargetType::Audio) return AIStateType::Pursuit;
    if (target == AITargetType::Audio) {
        if (z.targetColliderID() == colliderId(heard)) {
            repath(z, heard, _repathAudioMinDuration, _repathAudioMaxDuration);
            z.SetTarget(heard);
            return AIStateType::Pursuit;
        }
        z.SetTarget(heard);
        return switchTo(z, AIStateType::Alerted, "hears another noise");
    }
    if (target == AITargetType::Visual_Food) {
        z.SetTarget(heard);
        return switchTo(z, AIStateType::Alerted, "hears a noise while going for food");
    }
    // A zombie running to a light ends up here when it hears a noise: it keeps its target even if
    // the light is out of view.
    return AIStateType::Pursuit;
}

void AIZombieState_Pursuit1::OnAnimatorIKUpdated() {
    if (AIZombieStateMachine* z = _zombieStateMachine.get())
        steering::lookAtTarget(*z, _lookAtAngleThreshold, _lookAtWeight, _currentLookAtWeight);
}

}  // namespace game
