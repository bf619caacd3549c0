#pragma once
// Small pieces the six zombie states share: explaining a switch to the machine's history,
// turning the zombie, and the head look-at pass of Pursuit and Attack.
#include "engine/core/Math.h"
#include "game/ai/AITypes.h"

namespace zz {
class Transform;
}

namespace game {

class AIStateMachine;
class AITarget;

namespace steering {

// Notes why the state is about to return `next` (kept in the switch history) and returns it.
AIStateType switchTo(AIStateMachine& sm, AIStateType next, const char* reason);

// The rotation that looks from `from` to `to` with the target's height replaced by the
// looker's own; the current rotation when the two points coincide in the horizontal plane.
zz::Quaternion faceAtOwnHeight(const zz::Transform& looker, const zz::Vector3& to);

// Turns the object a fraction `t` of the way (clamped to 0..1) towards `goal`.
void slerpTowards(zz::Transform& object, const zz::Quaternion& goal, float t);

// Turns the object about the world's vertical axis; positive degrees turn it to the right,
// towards the directions whose signed angle from its forward axis is positive.
void turnAboutVertical(zz::Transform& object, float degrees);

// The head look-at pass: within `angleThreshold` degrees of the forward axis the head looks at
// the target raised by 1 unit and the weight moves towards `lookAtWeight` by the frame time;
// outside it the weight moves towards 0 (the look-at point is left as it was).
void lookAtTarget(AIStateMachine& sm, float angleThreshold, float lookAtWeight, float& currentWeight);

}  // namespace steering
}  // namespace game
