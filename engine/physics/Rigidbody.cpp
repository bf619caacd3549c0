/*
 * Holds a body's settings and passes velocity, force and sleep calls on to its Bullet body. The
 * setters store the new value and then call settingsChanged, which tells PhysicsWorld about it
 * only while the body is live. Calls that need the Bullet body get it from liveBody, which first
 * brings the world's structure up to date and gives null when there is no body in the world: reads
 * then return a fallback and writes do nothing. The force and torque calls end in applyLinear or
 * applyAngular, where the ForceMode is worked out. Kinematic bodies ignore these pushes, since
 * their pose comes from the transform.
 */
#include "engine/physics/Rigidbody.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsWorld.h"
#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(Rigidbody) {
    type.field("mass", &Rigidbody::_mass).range(1e-4f, 1e6f);
    type.field("drag", &Rigidbody::_drag).range(0.0f, 1e6f);
    type.field("angularDrag", &Rigidbody::_angularDrag).range(0.0f, 1e6f);
    type.field("useGravity", &Rigidbody::_useGravity);
    type.field("isKinematic", &Rigidbody::_isKinematic);
    type.field("continuousCollision", &Rigidbody::_continuousCollision);
    type.field("constraints", &Rigidbody::_constraints);
}

Rigidbody::Rigidbody() : _body(std::make_unique<RigidbodyBody>()) {}

Rigidbody::~Rigidbody() = default;

void Rigidbody::onEnable() { world().system<PhysicsWorld>().bodyLive(*this, true); }

void Rigidbody::onDisable() { world().system<PhysicsWorld>().bodyLive(*this, false); }

void Rigidbody::settingsChanged() {
    // While the body is not live only the field changes; there is nothing in the simulation to
    // update.
    if (_body->live) world().system<PhysicsWorld>().bodyChanged(*this);
}

void Rigidbody::setMass(float mass) {
    // The floor matches the field's range and keeps the mass above zero, which Bullet would take
    // to mean a static body.
    _mass = std::max(mass, 1e-4f);
    settingsChanged();
}

void Rigidbody::setIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    settingsChanged();
}

void Rigidbody::setUseGravity(bool gravity) {
    if (_useGravity == gravity) return;
    _useGravity = gravity;
    settingsChanged();
}

void Rigidbody::setDrag(float drag) {
    _drag = std::max(drag, 0.0f);
    settingsChanged();
}

void Rigidbody::setAngularDrag(float drag) {
    _angularDrag = std::max(drag, 0.0f);
    settingsChanged();
}

void Rigidbody::setConstraints(uint32_t constraints) {
    _constraints = constraints;
    settingsChanged();
}

void Rigidbody::setContinuousCollision(bool on) {
    _continuousCollision = on;
    settingsChanged();
}

namespace {

// The Bullet body, brought up to date first so that calls made right after creating or
// changing a body act on it.
btRigidBody* liveBody(const Rigidbody& r, RigidbodyBody& rb) {
    // Order matters: inWorld is read only after ensureStructure, because that call may be what
    // puts a newly enabled body into the world.
    if (!rb.live) return nullptr;
    r.world().system<PhysicsWorld>().ensureStructure();
    if (!rb.inWorld) return nullptr;
    BulletWorld::fresh(*rb.body);
    return rb.body.get();
}

}  // namespace

Vector3 Rigidbody::velocity() const {
    btRigidBody* b = liveBody(*this, *_body);
    return b ? bt::toGlm(b->getLinearVelocity()) : Vector3(0.0f);
}

void Rigidbody::setVelocity(const Vector3& v) {
    btRigidBody* b = liveBody(*this, *_body);
    if (!b || _isKinematic) return;
    // Bullet stores the velocity as given, so the factor is applied here: an axis with linear
    // factor 0 gets no speed. With factor (1, 0, 1), a velocity of (2, 5, 3) becomes (2, 0, 3).
    b->setLinearVelocity(bt::toBt(v) * b->getLinearFactor());
    b->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    btRigidBody* b = liveBody(*this, *_body);
    return b ? bt::toGlm(b->getAngularVelocity()) : Vector3(0.0f);
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    btRigidBody* b = liveBody(*this, *_body);
    if (!b || _isKinematic) return;
    b->setAngularVelocity(bt::toBt(w) * b->getAngularFactor());
    b->activate(true);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    btRigidBody* b = liveBody(*this, *_body);
    // Without a Bullet body the object's position stands in, which ignores any offset of the
    // centre of mass.
    return b ? bt::toGlm(b->getCenterOfMassPosition()) : transform().position();
}

Vector3 Rigidbody::position() const { return transform().position(); }

void Rigidbody::applyLinear(const Vector3& amount, const Vector3* worldPoint, ForceMode mode) {
    btRigidBody* b = liveBody(*this, *_body);
    if (!b || _isKinematic) return;
    btVector3 v = bt::toBt(amount);
    // These two modes ask for a change that does not depend on mass, but Bullet divides by the
    // mass, so it is multiplied in first. For mass 2, a VelocityChange of 3 becomes an impulse of
    // 6, which Bullet turns back into 3 metres per second.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) v *= std::max(_mass, 1e-4f);
    // An impulse changes the velocity at once; a force is accumulated by Bullet and acts during
    // the coming step.
    const bool impulse = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
    if (worldPoint) {
        // Bullet wants the lever arm from the centre of mass, not a world point.
        const btVector3 rel = bt::toBt(*worldPoint) - b->getCenterOfMassPosition();
        impulse ? b->applyImpulse(v, rel) : b->applyForce(v, rel);
    } else {
        impulse ? b->applyCentralImpulse(v) : b->applyCentralForce(v);
    }
    // Bullet does not integrate a sleeping body, so without waking it the push would have no
    // effect yet.
    b->activate(true);
}

void Rigidbody::applyAngular(const Vector3& amount, ForceMode mode) {
    btRigidBody* b = liveBody(*this, *_body);
    if (!b || _isKinematic) return;
    btVector3 t = bt::toBt(amount);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Scale by the inertia so the change in angular velocity is what was asked.
        const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
        // A singular tensor has no inverse to scale by, so the call ends here without applying a
        // torque or waking the body.
        if (inv.determinant() == 0.0f) return;
        t = inv.inverse() * t;
    }
    if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange)
        b->applyTorqueImpulse(t);
    else
        b->applyTorque(t);
    b->activate(true);
}

void Rigidbody::addForce(const Vector3& force, ForceMode mode) { applyLinear(force, nullptr, mode); }

void Rigidbody::addRelativeForce(const Vector3& force, ForceMode mode) {
    // The vector is turned by the object's current world rotation at the time of the call; a force
    // does not turn with the body afterwards.
    applyLinear(transform().rotation() * force, nullptr, mode);
}

void Rigidbody::addTorque(const Vector3& torque, ForceMode mode) { applyAngular(torque, mode); }

void Rigidbody::addRelativeTorque(const Vector3& torque, ForceMode mode) {
    applyAngular(transform().rotation() * torque, mode);
}

void Rigidbody::addForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    applyLinear(force, &worldPoint, mode);
}

void Rigidbody::addExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    btRigidBody* b = liveBody(*this, *_body);
    if (!b || _isKinematic) return;
    // The body's nearest point to the centre, on its bounding box.
    btVector3 lo, hi;
    b->getCollisionShape()->getAabb(b->getWorldTransform(), lo, hi);
    const Vector3 c = centre;
    // A centre inside the box clamps to itself, giving distance 0 and therefore full strength.
    const Vector3 nearest = glm::clamp(c, bt::toGlm(lo), bt::toGlm(hi));
    const float distance = glm::length(nearest - c);
    if (radius > 0.0f && distance > radius) return;
    // With radius 4 and distance 1 the push has 0.75 of its strength, at distance 4 none. A radius
    // of zero or less means no limit and no falloff.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    const Vector3 from = c - math::kUp * upwardsModifier;
    Vector3 dir = math::normalized(nearest - from);
    // The direction is zero when the centre lies inside the box and upwardsModifier is 0. The
    // centre of mass then decides the direction, and straight up is the last resort.
    if (dir == Vector3(0.0f)) dir = math::normalized(worldCenterOfMass() - from);
    if (dir == Vector3(0.0f)) dir = math::kUp;
    // No world point is passed, so the push acts through the centre of mass and adds no spin.
    applyLinear(dir * (force * falloff), nullptr, mode);
}

bool Rigidbody::isSleeping() const {
    btRigidBody* b = liveBody(*this, *_body);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    btRigidBody* b = liveBody(*this, *_body);
    if (!b || _isKinematic) return;
    // The velocities are cleared first, so that a later wake-up starts from rest instead of
    // resuming the old motion.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    btRigidBody* b = liveBody(*this, *_body);
    if (b && !_isKinematic) b->activate(true);
}

}  // namespace zz
