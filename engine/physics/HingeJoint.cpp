/*
 * Turns a joint's two frames and optional degree limits into a Bullet hinge. The setters store
 * their values and then call rebuild(), because limits reach Bullet only inside makeConstraint().
 */
#include "engine/physics/HingeJoint.h"
#include "engine/core/Fields.h"
#include <btBulletDynamicsCommon.h>
#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(HingeJoint) {
    type.field("useLimits", &HingeJoint::_useLimits);
    type.field("minLimit", &HingeJoint::_minLimit).range(-180.0f, 180.0f);
    type.field("maxLimit", &HingeJoint::_maxLimit).range(-180.0f, 180.0f);
}

void HingeJoint::setUseLimits(bool on) {
    _useLimits = on;
    rebuild();
}

void HingeJoint::setLimits(float minDegrees, float maxDegrees) {
    // Sorted so the lower limit comes first whichever way round they are given: setLimits(30, -45)
    // stores -45 and 30.
    _minLimit = std::min(minDegrees, maxDegrees);
    _maxLimit = std::max(minDegrees, maxDegrees);
    rebuild();
}

float HingeJoint::angle() const {
    // The cast holds because makeConstraint() creates nothing but hinges; with no constraint built
    // the angle reads 0.
    auto* hinge = static_cast<btHingeConstraint*>(constraint());
    return hinge ? hinge->getHingeAngle() * math::kRadToDeg : 0.0f;
}

std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                              const btTransform& frameA,
                                                              const btTransform& frameB) const {
    // Bullet hinges about the frame's z axis; ours is x: turn both frames a quarter about y.
    const btMatrix3x3 quarter(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
    btTransform fa = frameA, fb = frameB;
    // Multiplying on the right turns about the frame's own y, so the new z column is the old x.
    fa.setBasis(frameA.getBasis() * quarter);
    fb.setBasis(frameB.getBasis() * quarter);
    auto hinge = std::make_unique<btHingeConstraint>(a, b, fa, fb, false);
    if (_useLimits) hinge->setLimit(_minLimit * math::kDegToRad, _maxLimit * math::kDegToRad);
    return hinge;
}

}  // namespace zz
