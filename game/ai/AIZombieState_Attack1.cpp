/*
 * Runs the melee attack: entry resets the flags on the state machine and draws an attack variant,
 * then each update sets the animator speed from the distance to the target, refreshes that target
 * from VisualThreat and returns the state to be in next. VisualThreat decides the outcome, as the
 * attack ends once it no longer holds a player. Leaving the state clears the attack type.
 */
#include "game/ai/AIZombieState_Attack1.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState_Attack1) {
    using S = AIZombieState_Attack1;
    type.field("_speed", &S::_speed).range(0, 10);
    type.field("_stoppingDistance", &S::_stoppingDistance);
    type.field("_lookAtWeight", &S::_lookAtWeight).range(0, 1);
    type.field("_lookAtAngleThreshold", &S::_lookAtAngleThreshold).range(0, 90);
    type.field("_slerpSpeed", &S::_slerpSpeed);
    type.state("_currentLookAtWeight", &S::_currentLookAtWeight);
}

namespace {
int randomAttack() {
    // The + 1 counts on the integer range leaving out its upper end: range(1, 108) gives 1 to 107.
    return zz::Random::range(AIZombieState_Attack1::kFirstAttack, AIZombieState_Attack1::kLastAttack + 1);
}
}  // namespace

void AIZombieState_Attack1::OnEnterState() {
    zz::log("Entering Attack State");
    AIZombieState::OnEnterState();
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return;
    z->NavAgentControl(true, false);
    z->setSeeking(0);
    z->setFeeding(false);
    z->setAttackType(randomAttack());
    z->setSpeed(_speed);
    _currentLookAtWeight = 0.0f;
}

void AIZombieState_Attack1::OnExitState() {
    // 0 lies outside the variants 1 to 107, so the last one drawn does not stay set.
    if (AIZombieStateMachine* z = _zombieStateMachine.get()) z->setAttackType(0);
}

AIStateType AIZombieState_Attack1::OnUpdate() {
    using steering::switchTo;
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return AIStateType::Attack;
    zz::Transform& t = z->transform();
    const float d = glm::distance(t.position(), z->targetPosition());
    z->setSpeed(d < _stoppingDistance ? 0.0f : _speed);

    if (z->VisualThreat.type() == AITargetType::Visual_Player) {
        // Refreshed before the reach test, because Pursuit sends its agent to targetPosition() as
        // soon as it is entered.
        z->SetTarget(z->VisualThreat);
        if (!z->inMeleeRange()) return switchTo(*z, AIStateType::Pursuit, "the player left melee reach");
        if (!z->useRootRotation())
            steering::slerpTowards(t, steering::faceAtOwnHeight(t, z->targetPosition()),
                                   zz::Time::deltaTime() * _slerpSpeed);
        z->setAttackType(randomAttack());
        return AIStateType::Attack;
    }
    // This is the last update of the attack, so the turn is made in one step instead of being
    // spread over frames.
    if (!z->useRootRotation()) t.setRotation(steering::faceAtOwnHeight(t, z->targetPosition()));
    return switchTo(*z, AIStateType::Alerted, "lost sight of the player");
}

void AIZombieState_Attack1::OnAnimatorIKUpdated() {
    if (AIZombieStateMachine* z = _zombieStateMachine.get())
        steering::lookAtTarget(*z, _lookAtAngleThreshold, _lookAtWeight, _currentLookAtWeight);
}

}  // namespace game
