#pragma once
#include "engine/physics/Joint.h"

namespace zz {

// The ragdoll joint: the connected body twists about `axis` between the two twist limits and
// swings within a cone of `swing1Limit` about `swingAxis` and `swing2Limit` about the third
// axis. Angles in degrees.
class CharacterJoint final : public Joint {
    ZZ_COMPONENT(CharacterJoint, Joint)

    Vector3 swingAxis() const { return _swingAxis; }
    void setSwingAxis(const Vector3& a);
    float lowTwistLimit() const { return _lowTwistLimit; }
    float highTwistLimit() const { return _highTwistLimit; }
    void setTwistLimits(float low, float high);
    float swing1Limit() const { return _swing1Limit; }
    float swing2Limit() const { return _swing2Limit; }
    void setSwingLimits(float swing1, float swing2);

protected:
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) const override;
    Vector3 secondaryAxis() const override { return _swingAxis; }

private:
    Vector3 _swingAxis{0.0f, 1.0f, 0.0f};
    float _lowTwistLimit = -20.0f;
    float _highTwistLimit = 70.0f;
    float _swing1Limit = 40.0f;
    float _swing2Limit = 40.0f;
};

}  // namespace zz
