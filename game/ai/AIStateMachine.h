#pragma once
// The state machine on a zombie's root object: it registers the zombie's colliders and body
// parts with the scene registry, keeps the table of its states and switches between them
// each frame, resets the threats every physics step, owns the current target and the target
// trigger that reports when it is reached, picks waypoints, forwards sensor contacts and
// animator callbacks to the current state, and counts the root-motion requests of the
// animator's states.
//
// Frame order this relies on: every physics step runs fixedUpdate() (threat reset) before
// that step's trigger callbacks (perception rebuilds the threats); update() then sees the
// threats of the last step; the animator's root-motion and look-at callbacks follow.
//
// Every state switch goes through EnterState(), which keeps a short history of switches with
// the reason for each (see stateSwitches()); a state may explain its next returned type with
// SetSwitchReason() before returning it.
#include "engine/animation/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "game/core/AIDamageable.h"
#include "game/ai/AITarget.h"
#include "game/ai/AITypes.h"
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zz {
template <class T>
class RecordBuilder;
}  // namespace zz

namespace game {

class AIState;
class AIWaypointNetwork;

// One entry of a machine's switch history.
struct AIStateSwitch {
    float time = 0.0f;
    AIStateType from = AIStateType::None;  // the recorded type before
    AIStateType to = AIStateType::None;    // the recorded type after
    AIStateType active = AIStateType::None;  // the type of the state now current (None: none)
    std::string reason;

    static void declareRecord(zz::RecordBuilder<AIStateSwitch>& r);
};

class AIStateMachine : public zz::Behaviour, public AIDamageable {
    ZZ_COMPONENT(AIStateMachine, zz::Behaviour)

    // Strongest visual and audio stimulus of the current physics step (perception writes them).
    AITarget VisualThreat;
    AITarget AudioThreat;

    // --- properties ---
    bool isTargetReached() const { return _isTargetReached; }
    zz::Animator* animator() const { return _animator.get(); }
    zz::NavMeshAgent* navAgent() const { return _navAgent.get(); }
    zz::Collider* mainCollider() const { return _collider.get(); }
    bool cinematicEnabled() const { return _cinematicEnabled; }
    void setCinematicEnabled(bool on) { _cinematicEnabled = on; }
    bool inMeleeRange() const { return _inMeleeRange; }
    void setInMeleeRange(bool in) { _inMeleeRange = in; }
    bool useRootPosition() const { return _rootPositionRefCount > 0; }
    bool useRootRotation() const { return _rootRotationRefCount > 0; }
    int rootPositionRefCount() const { return _rootPositionRefCount; }
    int rootRotationRefCount() const { return _rootRotationRefCount; }

    const AITarget& target() const { return _target; }
    AITargetType targetType() const { return _target.type(); }
    zz::Vector3 targetPosition() const { return _target.position(); }
    // The target collider's instance id; -1 without one or once it is destroyed.
    int targetColliderID() const;

    // The sensor sphere's centre: its object's position plus the local centre scaled per axis
    // by the object's world scale (not rotated); zero without a sensor.
    zz::Vector3 sensorPosition() const;
    // The sphere radius times the largest world-scale component; 0 without a sensor.
    float sensorRadius() const;

    AIStateType currentStateType() const { return _currentStateType; }
    AIState* currentState() const;
    // The state filling a type's slot, or null.
    AIState* state(AIStateType type) const;
    float stoppingDistance() const { return _stoppingDistance; }
    int currentWaypoint() const { return _currentWaypoint; }
    bool randomPatrol() const { return _randomPatrol; }
    AIWaypointNetwork* waypointNetwork() const;
    zz::SphereCollider* targetTrigger() const { return _targetTrigger.get(); }
    zz::SphereCollider* sensorTrigger() const { return _sensorTrigger.get(); }
    zz::Transform* rootBone() const { return _rootBone.get(); }
    AIBoneAlignmentType rootBoneAlignment() const { return _rootBoneAlignment; }
    const std::vector<zz::Handle<zz::Rigidbody>>& bodyParts() const { return _bodyParts; }
    int aiBodyPartLayer() const { return _aiBodyPartLayer; }

    // --- targets ---
    // Records the target with the current game time and puts the target trigger on it, with
    // the stopping distance (or `radius`) as its radius, enabled.
    void SetTarget(AITargetType t, zz::Collider* c, const zz::Vector3& p, float d);
    void SetTarget(AITargetType t, zz::Collider* c, const zz::Vector3& p, float d, float radius);
    // Copies a whole record, keeping its own time stamp.
    void SetTarget(const AITarget& t);
    // No target; the target trigger is switched off.
    void ClearTarget();

    // --- waypoints ---
    // Makes the current waypoint (choosing the first one when none is chosen yet, advancing
    // first when `increment`) the target and returns its position. An empty slot, a missing
    // network or an empty list return the zero vector and set no target.
    zz::Vector3 GetWaypointPosition(bool increment);
    // Next index in list order, wrapping; with random patrol and several waypoints a random
    // index other than the current one.
    void NextWaypoint();

    // --- events from the sensor and the animator ---
    virtual void OnTriggerEvent(AITriggerEventType type, zz::Collider& other);
    // Whether the agent moves the object and whether it turns it.
    void NavAgentControl(bool positionUpdate, bool rotationUpdate);
    // Adds to the two request counts (negative numbers withdraw) and logs the request.
    void AddRootMotionRequest(int rootPosition, int rootRotation);
    // Hands this machine to every AIStateMachineLink of the animator.
    void ReloadAnimatorState();

    // The damage entry point of every weapon and player attack. `position` is the world hit
    // point, `force` the push, `damage` health points, `bodyPart` the struck rigid body (found
    // through the scene registry), `characterManager` the attacker's CharacterManager (its
    // object's position decides whether the blow came from behind), `hitDirection` 0 to take
    // the side from geometry, -1 or 1 to force it. Does nothing here; the zombie overrides it.
    void TakeDamage(const zz::Vector3& position, const zz::Vector3& force, int damage, zz::Rigidbody* bodyPart,
                    zz::Component* characterManager, int hitDirection) override;

    // --- switching, with its history ---
    // Makes `next` current (exiting the old and entering the new; null leaves no state
    // current), records `recorded` as the current type, and notes the switch with its reason.
    // A null `next` with the current state unchanged only records the type.
    void EnterState(AIState* next, AIStateType recorded, std::string_view reason);
    // Records only a new current type (death); the current state is left alone.
    void RecordStateType(AIStateType recorded, std::string_view reason);
    // A state's explanation of the type it is about to return from OnUpdate(); attached to
    // the switch that follows in this frame and dropped otherwise.
    void SetSwitchReason(std::string reason) { _pendingReason = std::move(reason); }
    const std::vector<AIStateSwitch>& stateSwitches() const { return _stateSwitches; }
    static constexpr size_t kSwitchHistory = 16;
    // Also write every switch to the log ("AI <name>: <from> -> <to> (<reason>)"). Off by
    // default, so the log shows only the states' own lines.
    static void setTraceStateSwitches(bool on);
    static bool traceStateSwitches();

protected:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onTriggerEnter(zz::Collider& other) override;
    void onTriggerStay(zz::Collider& other) override;
    void onTriggerExit(zz::Collider& other) final;
    void onAnimatorMove() override;
    void onAnimatorIK(int layer) override;

    // Puts the target trigger at the target, with that radius, enabled.
    void placeTargetTrigger(const zz::Vector3& p, float radius);
    void registerWithScene();
    void collectBodyParts();
    void bindStates();

    // State fields (shown in dumps).
    zz::Handle<AIState> _currentState;
    std::array<zz::Handle<AIState>, kAIStateTypeCount> _states{};  // by AIStateType number
    AITarget _target;
    int _rootPositionRefCount = 0;
    int _rootRotationRefCount = 0;
    bool _isTargetReached = false;
    std::vector<zz::Handle<zz::Rigidbody>> _bodyParts;
    int _aiBodyPartLayer = -1;
    bool _cinematicEnabled = false;

    // Designer fields.
    AIStateType _currentStateType = AIStateType::Idle;
    zz::Handle<zz::Transform> _rootBone;
    AIBoneAlignmentType _rootBoneAlignment = AIBoneAlignmentType::ZAxis;
    zz::Handle<zz::SphereCollider> _targetTrigger;
    zz::Handle<zz::SphereCollider> _sensorTrigger;
    zz::Handle<AIWaypointNetwork> _waypointNetwork;
    bool _randomPatrol = false;
    int _currentWaypoint = -1;
    float _stoppingDistance = 1.0f;

    // Cached at the first start-up phase.
    zz::Handle<zz::Animator> _animator;
    zz::Handle<zz::NavMeshAgent> _navAgent;
    zz::Handle<zz::Collider> _collider;
    zz::Handle<zz::Transform> _transform;
    bool _inMeleeRange = false;

private:
    std::vector<AIStateSwitch> _stateSwitches;
    std::string _pendingReason;
};

}  // namespace game
