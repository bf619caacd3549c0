#pragma once
// The player's capsule: moved by code with `move`, it slides along what it meets, climbs
// ledges up to `stepOffset`, refuses ground steeper than `slopeLimit` and follows the ground
// down while grounded. The capsule stays upright; `center` is in the object's local space.
// Touched colliders are reported to the object's behaviours (onControllerColliderHit) before
// `move` returns. It is a collider too: triggers see it and queries hit it. Ground that moves
// (a lift, a platform) carries the capsule along and turns it with its own turn about y.
#include "engine/core/Handle.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/Collider.h"

namespace zz {

class CharacterController final : public Collider {
    ZZ_COMPONENT(CharacterController, Collider)

    ShapeKind kind() const override { return ShapeKind::Capsule; }

    // Moves by `motion` (world units, gravity is the caller's) and returns the collision flags.
    uint32_t move(const Vector3& motion);

    bool isGrounded() const { return _isGrounded; }
    // What the capsule stood on after its last move, or null.
    Collider* ground() const { return _ground.get(); }
    uint32_t collisionFlags() const { return _collisionFlags; }
    // The velocity of the last move: its displacement over the frame time it was made in.
    Vector3 velocity() const { return _velocity; }

    float height() const { return _height; }
    void setHeight(float h);
    float radius() const { return _radius; }
    void setRadius(float r);
    Vector3 center() const { return _center; }
    void setCenter(const Vector3& c);
    float slopeLimit() const { return _slopeLimit; }
    void setSlopeLimit(float degrees) { _slopeLimit = degrees; }
    float stepOffset() const { return _stepOffset; }
    void setStepOffset(float offset) { _stepOffset = offset; }
    float skinWidth() const { return _skinWidth; }
    void setSkinWidth(float width) { _skinWidth = width; }
    float minMoveDistance() const { return _minMoveDistance; }
    void setMinMoveDistance(float d) { _minMoveDistance = d; }
    // Off: other bodies, contacts and queries no longer meet the capsule; its own moves still
    // slide along static geometry.
    bool detectCollisions() const { return _detectCollisions; }
    void setDetectCollisions(bool on);

protected:
    ShapeDesc shapeDesc() const override;

private:
    MotorSettings settings() const;
    // Moves the capsule as its ground moved since the last move.
    void rideGround();
    void findGround(MotorWorld& world, const Vector3& centre, const MotorSettings& s);

    float _height = 2.0f;
    float _radius = 0.5f;
    Vector3 _center{0.0f};
    float _slopeLimit = 45.0f;
    float _stepOffset = 0.3f;
    float _skinWidth = 0.02f;
    float _minMoveDistance = 0.0f;
    bool _detectCollisions = true;

    bool _isGrounded = false;
    uint32_t _collisionFlags = CollisionNone;
    Vector3 _velocity{0.0f};
    Handle<Collider> _ground;
    Matrix4 _groundPose{1.0f};
};

}  // namespace zz
