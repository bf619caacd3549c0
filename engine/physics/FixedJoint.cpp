/*
 * Supplies the Bullet constraint for a joint that locks all relative movement, passing both frames
 * through unchanged, with no limits or settings of its own.
 */
#include "engine/physics/FixedJoint.h"
#include "engine/core/Fields.h"
#include <btBulletDynamicsCommon.h>

namespace zz {

ZZ_DEFINE_COMPONENT(FixedJoint) {}

std::unique_ptr<btTypedConstraint> FixedJoint::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                              const btTransform& frameA,
                                                              const btTransform& frameB) const {
    return std::make_unique<btFixedConstraint>(a, b, frameA, frameB);
}

}  // namespace zz
