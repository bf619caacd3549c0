/*
 * Keeps a joint's settings and tells PhysicsWorld when the joint goes live, stops or has changed.
 * The setters write their field first, then call rebuild(). Those that alter the joint frame also
 * clear _connectedFrameKnown, marking the stored connected frame as out of date.
 */
#include "engine/physics/Joint.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include <btBulletDynamicsCommon.h>

namespace zz {

ZZ_DEFINE_COMPONENT(Joint) {
    type.field("connectedBody", &Joint::_connectedBody);
    type.field("anchor", &Joint::_anchor);
    type.field("axis", &Joint::_axis);
    type.field("breakForce", &Joint::_breakForce).range(0.0f, math::kMax);
    type.field("enableCollision", &Joint::_enableCollision);
}

Joint::Joint() = default;
Joint::~Joint() = default;

void Joint::onEnable() { world().system<PhysicsWorld>().jointLive(*this, true); }

void Joint::onDisable() { world().system<PhysicsWorld>().jointLive(*this, false); }

void Joint::rebuild() {
    // A disabled joint just keeps the new value; PhysicsWorld is told of the joint in onEnable().
    if (isActiveAndEnabled()) world().system<PhysicsWorld>().jointChanged(*this);
}

void Joint::setConnectedBody(Rigidbody* body) {
    _connectedBody = body;
    _connectedFrameKnown = false;  // the new body is attached where it is now
    rebuild();
}

void Joint::setAnchor(const Vector3& a) {
    _anchor = a;
    _connectedFrameKnown = false;
    rebuild();
}

void Joint::setAxis(const Vector3& a) {
    _axis = a;
    _connectedFrameKnown = false;
    rebuild();
}

void Joint::setBreakForce(float force) {
    // The break force does not shift the joint frame, so _connectedFrameKnown stays as it is.
    _breakForce = force;
    rebuild();
}

void Joint::setEnableCollision(bool on) {
    _enableCollision = on;
    rebuild();
}

}  // namespace zz
