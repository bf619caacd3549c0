#pragma once
#include "engine/physics/Joint.h"

namespace zz {

// Holds the connected body rigidly where it was when the joint was built.
class FixedJoint final : public Joint {
    ZZ_COMPONENT(FixedJoint, Joint)

protected:
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) const override;
};

}  // namespace zz
