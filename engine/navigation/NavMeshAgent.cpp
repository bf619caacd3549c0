/*
 * Ties a game object to the navigation agent held in _core, which does the walking. beforeStep
 * hands the current settings to _core and passes on moves made by other code; once the step has
 * run, afterStep writes the resulting position and heading to the transform. Positions in _core
 * are at the feet, so the code shifts by _baseOffset when going between them and the transform.
 * _written and _hasWritten hold the last position put on the transform, which is how a foreign
 * move is told from the agent's own.
 */
#include "engine/navigation/NavMeshAgent.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include <cmath>
#include <limits>

namespace zz {

ZZ_DEFINE_COMPONENT(NavMeshAgent) {
    type.field("radius", &NavMeshAgent::_radius).range(0.01f, 100.0f);
    type.field("height", &NavMeshAgent::_height).range(0.01f, 100.0f);
    type.field("baseOffset", &NavMeshAgent::_baseOffset);
    type.field("speed", &NavMeshAgent::_speed).range(0.0f, 1000.0f);
    type.field("acceleration", &NavMeshAgent::_acceleration).range(0.0f, 10000.0f);
    type.field("angularSpeed", &NavMeshAgent::_angularSpeed).range(0.0f, 100000.0f);
    type.field("stoppingDistance", &NavMeshAgent::_stoppingDistance).range(0.0f, 1000.0f);
    type.field("autoBraking", &NavMeshAgent::_autoBraking);
    type.field("updatePosition", &NavMeshAgent::_updatePosition);
    type.field("updateRotation", &NavMeshAgent::_updateRotation);
}

NavMeshAgent::NavMeshAgent() = default;

// Covers an agent destroyed while still registered; after onDisable the flag is false and nothing
// is removed twice.
NavMeshAgent::~NavMeshAgent() {
    if (_registered && _system) _system->removeAgent(*this);
}

void NavMeshAgent::syncParams() {
    NavAgentParams& p = _core.params;
    p.radius = _radius;
    p.height = _height;
    p.speed = _speed;
    p.acceleration = _acceleration;
    p.angularSpeed = _angularSpeed;
    p.stoppingDistance = _stoppingDistance;
    p.autoBraking = _autoBraking;
}

// The offset is along world up, whatever the object's rotation: an object at y 3 with _baseOffset
// 1 has its feet at y 2.
Vector3 NavMeshAgent::feet() const { return transform().position() - Vector3(0, _baseOffset, 0); }

void NavMeshAgent::tryPlace(NavMesh* mesh) {
    // Noted before the attempt, so a failed placement is not repeated every step on the same mesh.
    // Mesh serials start at 1, so 0 differs from every real mesh.
    _triedMesh = mesh ? mesh->serial() : 0;
    if (!mesh) return;
    syncParams();
    if (_core.place(*mesh, feet())) {
        _written = transform().position();
        // Makes the next afterStep write the position even if it looks unchanged, and keeps
        // beforeStep from following the object until then.
        _hasWritten = false;
    }
}

void NavMeshAgent::onEnable() {
    // The agent moves its object, so physics must treat the colliders on it as moving ones.
    world().system<PhysicsWorld>().addMover(gameObject());
    _mover = true;
    _system = &world().system<NavigationSystem>();
    _system->addAgent(*this);
    _registered = true;
    // Without a mesh yet, or when the placing fails, beforeStep tries again once a mesh with
    // another serial appears.
    tryPlace(_system->navMesh());
}

// May run twice, since onDestroy calls it too; _mover and _registered keep the second run from
// undoing the registrations again.
void NavMeshAgent::onDisable() {
    if (_mover)
        if (PhysicsWorld* physics = world().findSystem<PhysicsWorld>()) physics->removeMover(gameObject());
    _mover = false;
    _core.removeFromMesh();
    if (_registered && _system) _system->removeAgent(*this);
    _registered = false;
}

void NavMeshAgent::onDestroy() { onDisable(); }

bool NavMeshAgent::setDestination(const Vector3& target) {
    if (!isActiveAndEnabled()) return false;
    return _core.setDestination(target);
}

Vector3 NavMeshAgent::destination() const { return live() ? _core.destination() : Vector3(0.0f); }

void NavMeshAgent::resetPath() {
    if (isActiveAndEnabled()) _core.resetPath();
}

bool NavMeshAgent::pathPending() const { return live() && _core.pathPending(); }
bool NavMeshAgent::hasPath() const { return live() && _core.hasPath(); }
bool NavMeshAgent::isPathStale() const { return live() && _core.isPathStale(); }
NavPathStatus NavMeshAgent::pathStatus() const {
    return live() ? _core.pathStatus() : NavPathStatus::Invalid;
}
float NavMeshAgent::remainingDistance() const {
    // Infinity rather than 0, so an agent off the mesh never passes for one that has arrived.
    return live() ? _core.remainingDistance() : std::numeric_limits<float>::infinity();
}
Vector3 NavMeshAgent::steeringTarget() const {
    if (!live()) return Vector3(0.0f);
    // Raised to the object's height like nextPosition, while destination and pathCorners return
    // the core's own points.
    return _core.steeringTarget() + Vector3(0, _baseOffset, 0);
}
std::vector<Vector3> NavMeshAgent::pathCorners() const {
    return live() ? _core.pathCorners() : std::vector<Vector3>{};
}

void NavMeshAgent::setIsStopped(bool stopped) {
    if (live()) _core.setStopped(stopped);
}

Vector3 NavMeshAgent::desiredVelocity() const { return live() ? _core.desiredVelocity() : Vector3(0.0f); }
Vector3 NavMeshAgent::velocity() const { return live() ? _core.velocity() : Vector3(0.0f); }
void NavMeshAgent::setVelocity(const Vector3& v) {
    if (live()) _core.setVelocity(v);
}
Vector3 NavMeshAgent::nextPosition() const {
    return live() ? _core.position() + Vector3(0, _baseOffset, 0) : Vector3(0.0f);
}
bool NavMeshAgent::isOnNavMesh() const { return live(); }

bool NavMeshAgent::warp(const Vector3& position) {
    if (!isActiveAndEnabled() || !_system) return false;
    NavMesh* mesh = _system->navMesh();
    if (!mesh) return false;
    syncParams();
    // Read before placing and put back after it, so a warp keeps a stopped agent stopped.
    const bool stopped = _core.isStopped();
    if (!_core.place(*mesh, position - Vector3(0, _baseOffset, 0))) return false;
    _core.setStopped(stopped);
    if (_updatePosition) {
        transform().setPosition(_core.position() + Vector3(0, _baseOffset, 0));
        // Read back from the transform, because under a parent the stored position can round
        // differently from the one set, and movedSinceWritten compares exactly.
        _written = transform().position();
        _hasWritten = true;
    }
    return true;
}

void NavMeshAgent::setUpdatePosition(bool v) {
    // Turned back on, the object is pulled to the agent at the next move, not followed to
    // wherever game code left it.
    if (v && !_updatePosition) _hasWritten = false;
    _updatePosition = v;
}

void NavMeshAgent::beforeStep(NavMesh* mesh) {
    syncParams();
    if (!_core.isOnNavMesh()) {
        if (mesh && mesh->serial() != _triedMesh) tryPlace(mesh);
        return;
    }
    // Someone else moved the object since the agent last did: go along with it.
    if (_updatePosition && _hasWritten && movedSinceWritten()) _core.follow(feet());
}

// A root object's world position is its local one (the composed matrix may differ only in the
// sign of a zero, which compares equal), so asking needs no matrix while the object turned but
// did not move.
bool NavMeshAgent::movedSinceWritten() const {
    // With a parent the world position is needed, so a parent's move also counts as the object
    // having been moved.
    const Transform& t = transform();
    return (t.parent() ? t.position() : t.localPosition()) != _written;
}

void NavMeshAgent::afterStep(float dt) {
    if (!_core.isOnNavMesh()) return;
    Transform& t = transform();
    if (_updatePosition) {
        // An agent at rest leaves its transform alone, so physics sees nothing move.
        const Vector3 p = _core.position() + Vector3(0, _baseOffset, 0);
        if (!_hasWritten || p != _written) t.setPosition(p);
        _written = t.position();
        _hasWritten = true;
    }
    if (_updateRotation && dt > 0.0f) {
        Vector3 v = _core.velocity();
        // Only the horizontal heading counts, so walking up a slope does not tilt the object.
        v.y = 0.0f;
        // The bound is on the squared speed, so below 0.001 units per second the object keeps its
        // rotation instead of turning to a direction that is mostly noise.
        if (v.x * v.x + v.z * v.z > 1e-6f) {
            const Quaternion target = math::lookRotation(v);
            // The turn is limited by time: an _angularSpeed of 120 with dt 0.02 gives a limit of
            // 2.4 for this step.
            t.setRotation(math::rotateTowards(t.rotation(), target, _angularSpeed * dt));
        }
    }
}

}  // namespace zz
