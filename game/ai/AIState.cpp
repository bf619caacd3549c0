/*
 * Holds what the concrete states share: the link back to their machine, the default root-motion
 * step and two geometry helpers. AIStateMachine::bindStates() sets the link, and the machine's
 * onAnimatorMove() calls OnAnimatorUpdated() on the current state, which does nothing without a
 * link or an animator.
 */
#include "game/ai/AIState.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/SphereCollider.h"
#include "game/ai/AIStateMachine.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIState) { type.state("_stateMachine", &AIState::_stateMachine); }

void AIState::SetStateMachine(AIStateMachine* stateMachine) { _stateMachine = stateMachine; }
AIStateMachine* AIState::stateMachine() const { return _stateMachine.get(); }

void AIState::OnAnimatorUpdated() {
    AIStateMachine* sm = _stateMachine.get();
    if (!sm) return;
    zz::Animator* animator = sm->animator();
    if (!animator) return;
    if (sm->useRootPosition()) {
        // A paused frame has no duration to divide by; the agent keeps its velocity.
        const float dt = zz::Time::deltaTime();
        // A clip that moves 0.05 units in a frame of 0.02 s gives a velocity of 2.5 units per
        // second.
        if (zz::NavMeshAgent* agent = sm->navAgent(); agent && dt > 0.0f)
            agent->setVelocity(animator->deltaPosition() / dt);
    }
    if (sm->useRootRotation()) sm->transform().setRotation(animator->rootRotation());
}

void AIState::ConvertSphereColliderToWorldSpace(const zz::SphereCollider* col, zz::Vector3& pos, float& radius) {
    if (!col) {
        pos = zz::Vector3(0.0f);
        radius = 0.0f;
        return;
    }
    pos = col->unrotatedWorldCenter();
    radius = col->worldRadius();
}

float AIState::FindSignedAngle(const zz::Vector3& fromVector, const zz::Vector3& toVector) {
    if (fromVector == toVector) return 0.0f;
    const float angle = zz::math::angle(fromVector, toVector);
    // From (0,0,1) to (1,0,0) this is 1 * 1 - 0 * 0 = 1, so the result is +90; to (-1,0,0) it is
    // -1, which gives -90.
    const float cross = fromVector.z * toVector.x - fromVector.x * toVector.z;
    return angle * zz::math::sign(cross);
}

}  // namespace game
