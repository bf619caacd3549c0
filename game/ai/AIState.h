#pragma once
// The base of a zombie's behaviour states. A state sits on the same object as its state
// machine, which owns the switching: each frame the machine calls the current state's
// OnUpdate() and switches to the state of the type it returns. The other operations are
// notifications with do-nothing defaults, in this order:
//   SetStateMachine      the machine binds the state at its start-up
//   OnEnterState         the state becomes current (play a sound, set the agent up)
//   OnExitState          the state stops being current
//   OnAnimatorIKUpdated  the animator's look-at pass, while current
//   OnTriggerEvent       a collider is inside the sensor sphere (once per physics step)
//   OnDestinationReached the zombie's collider touched (true) or left (false) the target trigger
//   GetStateType         which slot of the machine's table the state fills
//   OnUpdate             per frame while current; returns the type the machine should be in
//   OnAnimatorUpdated    the animator applied root motion; the default feeds it to the agent
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/ai/AITypes.h"

namespace zz {
class Collider;
class SphereCollider;
}  // namespace zz

namespace game {

class AIStateMachine;

class AIState : public zz::Behaviour {
    ZZ_COMPONENT(AIState, zz::Behaviour)

    virtual void SetStateMachine(AIStateMachine* stateMachine);
    virtual void OnEnterState() {}
    virtual void OnExitState() {}
    virtual void OnAnimatorIKUpdated() {}
    virtual void OnTriggerEvent(AITriggerEventType /*eventType*/, zz::Collider& /*other*/) {}
    virtual void OnDestinationReached(bool /*isReached*/) {}
    virtual AIStateType GetStateType() = 0;
    virtual AIStateType OnUpdate() = 0;
    // Root motion: with position requests the clip's displacement over the frame time becomes
    // the agent's velocity (the agent still steers); with rotation requests the clip turns the
    // object. A frame of zero time leaves the agent's velocity as it was.
    virtual void OnAnimatorUpdated();

    AIStateMachine* stateMachine() const;

    // A sphere's world centre and radius measured the way perception measures them: the
    // object's position plus the centre scaled per axis (not rotated), the radius times the
    // largest scale component. Zero and 0 without a collider.
    static void ConvertSphereColliderToWorldSpace(const zz::SphereCollider* col, zz::Vector3& pos, float& radius);
    // Degrees: 0 for equal vectors, else the unsigned angle signed by the vertical component
    // of the cross product (from.z * to.x - from.x * to.z), zero counting as positive. In our
    // left-handed frame a positive angle lies to the right.
    static float FindSignedAngle(const zz::Vector3& fromVector, const zz::Vector3& toVector);

protected:
    zz::Handle<AIStateMachine> _stateMachine;
};

}  // namespace game
