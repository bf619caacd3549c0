/*
 * Offers the turning and head-tracking helpers as free functions that keep nothing between calls:
 * the machine, the transform and the look-at weight all belong to the caller, which passes the
 * same weight back every frame.
 */
#include "game/ai/AIZombieState_Steering.h"
#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/ai/AIStateMachine.h"

namespace game::steering {

AIStateType switchTo(AIStateMachine& sm, AIStateType next, const char* reason) {
    sm.SetSwitchReason(reason);
    return next;
}

zz::Quaternion faceAtOwnHeight(const zz::Transform& looker, const zz::Vector3& to) {
    const zz::Vector3 from = looker.position();
    const zz::Vector3 direction(to.x - from.x, 0.0f, to.z - from.z);
    // This is a squared length, so the cut lies at a millionth of a unit; a shorter direction
    // gives no usable heading.
    if (glm::dot(direction, direction) < 1e-12f) return looker.rotation();
    return zz::math::lookRotation(direction);
}

void slerpTowards(zz::Transform& object, const zz::Quaternion& goal, float t) {
    object.setRotation(zz::math::slerp(object.rotation(), goal, t));
}

void turnAboutVertical(zz::Transform& object, float degrees) {
    if (degrees == 0.0f) return;
    // Multiplying on the left turns about the world's axis even when the object is tilted; the
    // reverse order would use its own up axis.
    object.setRotation(zz::math::angleAxis(degrees, zz::math::kUp) * object.rotation());
}

void lookAtTarget(AIStateMachine& sm, float angleThreshold, float lookAtWeight, float& currentWeight) {
    zz::Animator* animator = sm.animator();
    const zz::Transform& t = sm.transform();
    const zz::Vector3 target = sm.targetPosition();
    const float angle = zz::math::angle(t.forward(), target - t.position());
    const float dt = zz::Time::deltaTime();
    if (angle < angleThreshold) {
        if (animator) animator->setLookAtPosition(target + zz::math::kUp);
        // The frame time is the fraction of the remaining gap: with 0.02 s frames, a weight going
        // from 0 to 1 reads 0.02, then 0.0396.
        currentWeight = zz::math::lerp(currentWeight, lookAtWeight, dt);
    } else {
        currentWeight = zz::math::lerp(currentWeight, 0.0f, dt);
    }
    if (animator) animator->setLookAtWeight(currentWeight);
}

}  // namespace game::steering
