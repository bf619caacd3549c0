/*
 * Runs a zombie's behaviour from a table of AIState components, one slot per state type, with at
 * most one of them current. awake() caches the components and registers them with the scene, and
 * start() binds the states and enters the first. From then on update() asks the current state
 * which type comes next, while trigger and animator callbacks are passed on to it. fixedUpdate()
 * wipes the threats and the reached flag, so they hold only what has been reported since. The
 * target and its trigger sphere are changed together.
 */
#include "game/ai/AIStateMachine.h"
#include "engine/core/Profiler.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/ai/AISensor.h"
#include "game/ai/AIState.h"
#include "game/ai/AIStateMachineLink.h"
#include "game/ai/AIWaypointNetwork.h"
#include "game/core/GameSceneManager.h"
#include <cstdint>

namespace game {

namespace {
// One flag for all machines. It controls only the log; the history in _stateSwitches is kept
// either way.
bool gTraceSwitches = false;
}

void AIStateSwitch::declareRecord(zz::RecordBuilder<AIStateSwitch>& r) {
    r.field("time", &AIStateSwitch::time)
        .field("from", &AIStateSwitch::from)
        .field("to", &AIStateSwitch::to)
        .field("active", &AIStateSwitch::active)
        .field("reason", &AIStateSwitch::reason);
}

ZZ_DEFINE_COMPONENT(AIStateMachine) {
    type.state("VisualThreat", &AIStateMachine::VisualThreat);
    type.state("AudioThreat", &AIStateMachine::AudioThreat);
    type.state("_currentState", &AIStateMachine::_currentState);
    type.state("_states", &AIStateMachine::_states);
    type.state("_target", &AIStateMachine::_target);
    type.state("_rootPositionRefCount", &AIStateMachine::_rootPositionRefCount);
    type.state("_rootRotationRefCount", &AIStateMachine::_rootRotationRefCount);
    type.state("_isTargetReached", &AIStateMachine::_isTargetReached);
    type.state("_bodyParts", &AIStateMachine::_bodyParts);
    type.state("_aiBodyPartLayer", &AIStateMachine::_aiBodyPartLayer);
    type.state("_cinematicEnabled", &AIStateMachine::_cinematicEnabled);
    type.field("_currentStateType", &AIStateMachine::_currentStateType).range(0, kAIStateTypeCount - 1);
    type.field("_rootBone", &AIStateMachine::_rootBone);
    type.field("_rootBoneAlignment", &AIStateMachine::_rootBoneAlignment).range(0, 5);
    type.field("_targetTrigger", &AIStateMachine::_targetTrigger);
    type.field("_sensorTrigger", &AIStateMachine::_sensorTrigger);
    type.field("_waypointNetwork", &AIStateMachine::_waypointNetwork);
    type.field("_randomPatrol", &AIStateMachine::_randomPatrol);
    type.field("_currentWaypoint", &AIStateMachine::_currentWaypoint);
    type.field("_stoppingDistance", &AIStateMachine::_stoppingDistance).range(0, 15);
    type.state("_animator", &AIStateMachine::_animator);
    type.state("_navAgent", &AIStateMachine::_navAgent);
    type.state("_collider", &AIStateMachine::_collider);
    type.state("_transform", &AIStateMachine::_transform);
    type.state("inMeleeRange", &AIStateMachine::_inMeleeRange);
    type.state("_stateSwitches", &AIStateMachine::_stateSwitches);
}

// --- properties ---

int AIStateMachine::targetColliderID() const {
    zz::Collider* c = _target.collider();
    // -1 stands for no collider, which is also the answer for a waypoint target, since that is set
    // with a null one.
    return c ? c->instanceId() : -1;
}

zz::Vector3 AIStateMachine::sensorPosition() const {
    zz::SphereCollider* s = _sensorTrigger.get();
    return s ? s->unrotatedWorldCenter() : zz::Vector3(0.0f);
}

float AIStateMachine::sensorRadius() const {
    zz::SphereCollider* s = _sensorTrigger.get();
    return s ? s->worldRadius() : 0.0f;
}

AIState* AIStateMachine::currentState() const { return _currentState.get(); }
AIWaypointNetwork* AIStateMachine::waypointNetwork() const { return _waypointNetwork.get(); }

AIState* AIStateMachine::state(AIStateType type) const {
    const int i = static_cast<int>(type);
    // A type outside the table gives null just as an empty slot does, so callers need a single
    // test.
    return i >= 0 && i < kAIStateTypeCount ? _states[static_cast<size_t>(i)].get() : nullptr;
}

// --- start-up ---

void AIStateMachine::awake() {
    _transform = &transform();
    _animator = getComponent<zz::Animator>();
    _navAgent = getComponent<zz::NavMeshAgent>();
    _collider = getComponent<zz::Collider>();
    _aiBodyPartLayer = zz::Layers::nameToLayer("AI Body Part");
    // Both calls depend on the lines above: registerWithScene() needs _collider, and
    // collectBodyParts() needs the layer number.
    registerWithScene();
    collectBodyParts();
}

void AIStateMachine::registerWithScene() {
    GameSceneManager* registry = GameSceneManager::instance();
    if (!registry) return;
    // The key here is the collider's instance id, while collectBodyParts() registers the id of the
    // rigidbody; a lookup has to use the matching kind.
    if (zz::Collider* c = _collider.get()) registry->RegisterAIStateMachine(c->instanceId(), this);
    if (zz::SphereCollider* s = _sensorTrigger.get()) registry->RegisterAIStateMachine(s->instanceId(), this);
}

void AIStateMachine::collectBodyParts() {
    zz::Transform* root = _rootBone.get();
    if (!root) return;
    GameSceneManager* registry = GameSceneManager::instance();
    for (zz::Rigidbody* body : root->getComponentsInChildren<zz::Rigidbody>(true)) {
        // Rigidbodies under the root bone that lie on another layer are neither kept as body parts
        // nor registered.
        if (body->gameObject().layer() != _aiBodyPartLayer) continue;
        _bodyParts.emplace_back(body);
        // The parts are collected even without a registry; only the registration is left out.
        if (registry) registry->RegisterAIStateMachine(body->instanceId(), this);
    }
}

void AIStateMachine::start() {
    // From here on the sensor forwards its contacts. Those that arrive before a state is current
    // end at the null test in OnTriggerEvent().
    if (zz::SphereCollider* s = _sensorTrigger.get())
        if (AISensor* sensor = s->getComponent<AISensor>()) sensor->setParentStateMachine(this);
    bindStates();
    // The designer's _currentStateType picks the first state. As it is also the type recorded, the
    // first history entry has the same `from` and `to`. If its slot is empty there is no current
    // state, and update() returns at once.
    if (AIState* initial = state(_currentStateType))
        EnterState(initial, _currentStateType, "initial state");
    ReloadAnimatorState();
}

void AIStateMachine::bindStates() {
    for (AIState* s : getComponents<AIState>()) {
        const int i = static_cast<int>(s->GetStateType());
        // A state skipped here, or below as a duplicate, is not given this machine through
        // SetStateMachine().
        if (i < 0 || i >= kAIStateTypeCount) continue;
        auto& slot = _states[static_cast<size_t>(i)];
        if (slot) continue;  // the first state of a type wins
        slot = s;
        s->SetStateMachine(this);
    }
}

// --- the frame ---

void AIStateMachine::fixedUpdate() {
    ZZ_PROFILE_SCOPE("AI");
    // Threats last one step: one that is not reported again after this is gone.
    VisualThreat.Clear();
    AudioThreat.Clear();
    // Both the zombie and time move on after a target is set, so its distance is measured afresh
    // from the stored position.
    if (_target.type() != AITargetType::None)
        _target.setDistance(glm::distance(transform().position(), _target.position()));
    // onTriggerStay() raises the flag again while the contact lasts. A trigger that is moved or
    // switched off therefore cannot leave it stuck at true, even if no exit is reported.
    _isTargetReached = false;
}

void AIStateMachine::update() {
    ZZ_PROFILE_SCOPE("AI");
    AIState* current = _currentState.get();
    if (!current) return;
    // Emptied before OnUpdate(), so text found in it afterwards was set during this call and
    // explains this switch.
    _pendingReason.clear();
    const AIStateType returned = current->OnUpdate();
    // Compared with the recorded type, which can differ from the current state's own type after a
    // fallback below.
    if (returned == _currentStateType) {
        _pendingReason.clear();
        return;
    }
    std::string reason = std::string(toString(current->GetStateType())) + " returned " +
                         std::string(toString(returned));
    if (!_pendingReason.empty()) reason += ": " + _pendingReason;
    _pendingReason.clear();
    AIState* next = state(returned);
    if (!next) {
        next = state(AIStateType::Idle);
        reason += next ? " (no such state: Idle entered)" : " (no such state and no Idle: state kept)";
    }
    // The type returned is recorded even when Idle stands in for it. If a state returns a type
    // with an empty slot, Idle becomes current while _currentStateType holds the missing type; the
    // history's `active` shows the state that really runs.
    if (next) EnterState(next, returned, reason);
    else RecordStateType(returned, reason);
}

// Leaves the old state before entering the new one, and changes _currentState and
// _currentStateType only after both calls. Code run from OnExitState() or OnEnterState() thus
// still finds the old state as current. If `next` is already current it gets both calls, and a
// null `next` leaves the machine without a state.
void AIStateMachine::EnterState(AIState* next, AIStateType recorded, std::string_view reason) {
    AIStateSwitch entry;
    entry.time = zz::Time::time();
    entry.from = _currentStateType;
    entry.to = recorded;
    entry.reason = std::string(reason);
    AIState* current = _currentState.get();
    if (current) current->OnExitState();
    if (next) next->OnEnterState();
    _currentState = next;
    _currentStateType = recorded;
    entry.active = next ? next->GetStateType() : AIStateType::None;
    if (gTraceSwitches)
        zz::log("AI " + gameObject().name() + ": " + std::string(toString(entry.from)) + " -> " +
                std::string(toString(entry.to)) + " (" + entry.reason + ")");
    // The oldest entry makes room, so the list stays within kSwitchHistory and runs from oldest to
    // newest, the order in which the debug overlay reads its tail.
    if (_stateSwitches.size() >= kSwitchHistory) _stateSwitches.erase(_stateSwitches.begin());
    _stateSwitches.push_back(std::move(entry));
}

// Changes only the recorded type: the current state keeps running and gets no exit or enter call.
// update() uses this when neither the returned type nor Idle has a state, and `active` then names
// the one that was kept.
void AIStateMachine::RecordStateType(AIStateType recorded, std::string_view reason) {
    if (recorded == _currentStateType) return;
    AIStateSwitch entry;
    entry.time = zz::Time::time();
    entry.from = _currentStateType;
    entry.to = recorded;
    entry.reason = std::string(reason);
    AIState* current = _currentState.get();
    entry.active = current ? current->GetStateType() : AIStateType::None;
    _currentStateType = recorded;
    if (gTraceSwitches)
        zz::log("AI " + gameObject().name() + ": " + std::string(toString(entry.from)) + " -> " +
                std::string(toString(entry.to)) + " (" + entry.reason + ")");
    if (_stateSwitches.size() >= kSwitchHistory) _stateSwitches.erase(_stateSwitches.begin());
    _stateSwitches.push_back(std::move(entry));
}

void AIStateMachine::setTraceStateSwitches(bool on) { gTraceSwitches = on; }
bool AIStateMachine::traceStateSwitches() { return gTraceSwitches; }

// --- target trigger ---

void AIStateMachine::onTriggerEnter(zz::Collider& other) {
    zz::SphereCollider* trigger = _targetTrigger.get();
    // Compared by address, so only this machine's own target sphere counts; contact with another
    // trigger is ignored.
    if (!trigger || &other != trigger) return;
    _isTargetReached = true;
    if (AIState* s = _currentState.get()) s->OnDestinationReached(true);
}

void AIStateMachine::onTriggerStay(zz::Collider& other) {
    zz::SphereCollider* trigger = _targetTrigger.get();
    if (!trigger || &other != trigger) return;
    // Restores what fixedUpdate() cleared. The state is not told again, so it hears of an arrival
    // from onTriggerEnter() only.
    _isTargetReached = true;
}

void AIStateMachine::onTriggerExit(zz::Collider& other) {
    zz::SphereCollider* trigger = _targetTrigger.get();
    if (!trigger || &other != trigger) return;
    _isTargetReached = false;
    if (AIState* s = _currentState.get()) s->OnDestinationReached(false);
}

void AIStateMachine::OnTriggerEvent(AITriggerEventType type, zz::Collider& other) {
    ZZ_PROFILE_SCOPE("AI");
    if (AIState* s = _currentState.get()) s->OnTriggerEvent(type, other);
}

// --- targets ---

void AIStateMachine::SetTarget(AITargetType t, zz::Collider* c, const zz::Vector3& p, float d) {
    SetTarget(t, c, p, d, _stoppingDistance);
}

// This form lets the caller choose the size of the arrival sphere; the others use
// _stoppingDistance.
void AIStateMachine::SetTarget(AITargetType t, zz::Collider* c, const zz::Vector3& p, float d, float radius) {
    _target.Set(t, c, p, d);
    placeTargetTrigger(p, radius);
}

void AIStateMachine::SetTarget(const AITarget& t) {
    // The distance is taken over as it stands in `t` until the next fixedUpdate() measures it
    // again.
    _target = t;
    placeTargetTrigger(t.position(), _stoppingDistance);
}

void AIStateMachine::placeTargetTrigger(const zz::Vector3& p, float radius) {
    zz::SphereCollider* trigger = _targetTrigger.get();
    if (!trigger) return;
    trigger->setRadius(radius);  // a chasing zombie retargets every frame; the same radius costs nothing
    trigger->transform().setPosition(p);
    // Switched on last, so a trigger that ClearTarget() had turned off is not active at its old
    // place or size.
    trigger->setEnabled(true);
}

void AIStateMachine::ClearTarget() {
    _target.Clear();
    // Once off, the sphere cannot report an arrival at a point that is no longer the target.
    if (zz::SphereCollider* trigger = _targetTrigger.get()) trigger->setEnabled(false);
}

// --- waypoints ---

zz::Vector3 AIStateMachine::GetWaypointPosition(bool increment) {
    AIWaypointNetwork* network = _waypointNetwork.get();
    const int count = network ? static_cast<int>(network->Waypoints.size()) : 0;
    // Without waypoints the result is the zero vector and the target stays as it was, so callers
    // cannot tell this from a waypoint at the origin.
    if (count == 0) return zz::Vector3(0.0f);
    // -1 means that no waypoint has been chosen yet. The first call therefore picks one, at random
    // or index 0, and does not advance even if `increment` is true.
    if (_currentWaypoint == -1) _currentWaypoint = _randomPatrol ? zz::Random::range(0, count) : 0;
    else if (increment) NextWaypoint();
    // The index is a designer field and can lie outside the network, such as 5 with three
    // waypoints; without `increment` such a value ends here.
    if (_currentWaypoint < 0 || _currentWaypoint >= count) return zz::Vector3(0.0f);
    zz::Transform* waypoint = network->Waypoints[static_cast<size_t>(_currentWaypoint)].get();
    if (!waypoint) return zz::Vector3(0.0f);
    const zz::Vector3 p = waypoint->position();
    // Asking for the position also makes the waypoint the target, replacing the previous one and
    // moving the trigger there.
    SetTarget(AITargetType::Waypoint, nullptr, p, glm::distance(transform().position(), p));
    return p;
}

void AIStateMachine::NextWaypoint() {
    AIWaypointNetwork* network = _waypointNetwork.get();
    const int count = network ? static_cast<int>(network->Waypoints.size()) : 0;
    if (count == 0) return;
    // With a single waypoint the loop below could never draw a different index and would not end.
    if (_randomPatrol && count > 1) {
        int next = _currentWaypoint;
        while (next == _currentWaypoint) next = zz::Random::range(0, count);
        _currentWaypoint = next;
    } else {
        // With four waypoints, index 2 goes to 3 and 3 wraps to 0.
        _currentWaypoint = _currentWaypoint + 1 >= count ? 0 : _currentWaypoint + 1;
    }
}

// --- agent and animator ---

void AIStateMachine::NavAgentControl(bool positionUpdate, bool rotationUpdate) {
    if (zz::NavMeshAgent* agent = _navAgent.get()) {
        agent->setUpdatePosition(positionUpdate);
        agent->setUpdateRotation(rotationUpdate);
    }
}

void AIStateMachine::AddRootMotionRequest(int rootPosition, int rootRotation) {
    // The arguments are added to running counts, so requests can overlap: +1, +1 and -1 leave 1.
    // Each request has to be taken back with its negative for the count to return to 0.
    _rootPositionRefCount += rootPosition;
    _rootRotationRefCount += rootRotation;
    zz::log("Adding Root Motion Request " + std::to_string(rootPosition) + "   and    " +
            std::to_string(rootRotation));
}

void AIStateMachine::ReloadAnimatorState() {
    zz::Animator* animator = _animator.get();
    if (!animator) return;
    // Gives each link in the animator its way back to this machine. Links that come into being
    // later get none from here until this runs again.
    for (AIStateMachineLink* link : animator->getBehaviours<AIStateMachineLink>()) link->setStateMachine(this);
}

void AIStateMachine::onAnimatorMove() {
    // Root motion goes through the current state, which may override how it is applied; without a
    // state it is not applied here.
    if (AIState* s = _currentState.get()) s->OnAnimatorUpdated();
}

void AIStateMachine::onAnimatorIK(int /*layer*/) {
    if (AIState* s = _currentState.get()) s->OnAnimatorIKUpdated();
}

// Ignores the hit: nothing is read from the parameters, which is why they have no names.
void AIStateMachine::TakeDamage(const zz::Vector3&, const zz::Vector3&, int, zz::Rigidbody*, zz::Component*, int) {}

}  // namespace game
