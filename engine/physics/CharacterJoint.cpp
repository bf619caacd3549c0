#include "engine/physics/CharacterJoint.h"
#include "engine/core/Fields.h"
#include <btBulletDynamicsCommon.h>
#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(CharacterJoint) {
    type.field("swingAxis", &CharacterJoint::_swingAxis);
    type.field("lowTwistLimit", &CharacterJoint::_lowTwistLimit).range(-180.0f, 180.0f);
    type.field("highTwistLimit", &CharacterJoint::_highTwistLimit).range(-180.0f, 180.0f);
    type.field("swing1Limit", &CharacterJoint::_swing1Limit).range(0.0f, 180.0f);
    type.field("swing2Limit", &CharacterJoint::_swing2Limit).range(0.0f, 180.0f);
}

void CharacterJoint::setSwingAxis(const Vector3& a) {
    _swingAxis = a;
    setAxis(axis());  // the frames change with it
}

void CharacterJoint::setTwistLimits(float low, float high) {
    _lowTwistLimit = std::min(low, high);
    _highTwistLimit = std::max(low, high);
    rebuild();
}

void CharacterJoint::setSwingLimits(float swing1, float swing2) {
    _swing1Limit = swing1;
    _swing2Limit = swing2;
    rebuild();
}

std::unique_ptr<btTypedConstraint> CharacterJoint::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                                  const btTransform& frameA,
                                                                  const btTransform& frameB) const {
    // Bullet's twist range is symmetric: turn body A's frame to the middle of ours.
    const float low = std::min(_lowTwistLimit, _highTwistLimit);
    const float high = std::max(_lowTwistLimit, _highTwistLimit);
    const float middle = (low + high) * 0.5f * math::kDegToRad;
    const float twistSpan = std::max((high - low) * 0.5f * math::kDegToRad, 0.0f);
    // Bullet measures the twist the other way round from our turn about `axis`.
    btTransform turnedA = frameA;
    turnedA.setBasis(frameA.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), -middle)));
    auto joint = std::make_unique<btConeTwistConstraint>(a, b, turnedA, frameB);
    // Bullet's first swing span turns about the frame's z axis and the second about its y axis.
    const float swingY = std::clamp(_swing1Limit, 0.0f, 180.0f) * math::kDegToRad;
    const float swingZ = std::clamp(_swing2Limit, 0.0f, 180.0f) * math::kDegToRad;
    joint->setLimit(swingZ, swingY, twistSpan);
    joint->setDamping(0.05f);
    return joint;
}

}  // namespace zz
