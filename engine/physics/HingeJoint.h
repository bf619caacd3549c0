#pragma once
#include "engine/physics/Joint.h"

namespace zz {

// A hinge about `axis` through `anchor` (doors). With `useLimits` the angle stays between
// `minLimit` and `maxLimit` degrees of the pose the joint was built in.
class HingeJoint final : public Joint {
    ZZ_COMPONENT(HingeJoint, Joint)

    bool useLimits() const { return _useLimits; }
    void setUseLimits(bool on);
    float minLimit() const { return _minLimit; }
    float maxLimit() const { return _maxLimit; }
    void setLimits(float minDegrees, float maxDegrees);
    // The current angle in degrees, 0 in the built pose.
    float angle() const;

protected:
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) const override;

private:
    bool _useLimits = false;
    float _minLimit = -90.0f;
    float _maxLimit = 90.0f;
};

}  // namespace zz
