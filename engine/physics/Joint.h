#pragma once
// Joints between a rigid body on this object and a connected body (or the world when there
// is none). Anchors are in this object's local space; the connected anchor is worked out from
// the pose when the joint is first built, so scenes only give `anchor` and `axis`.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"
#include <memory>

class btRigidBody;
class btTransform;
class btTypedConstraint;

namespace zz {

class PhysicsWorld;
class Rigidbody;

class Joint : public Component {
    ZZ_COMPONENT(Joint, Component)

    Joint();
    ~Joint() override;

    Rigidbody* connectedBody() const { return _connectedBody.get(); }
    void setConnectedBody(Rigidbody* body);
    Vector3 anchor() const { return _anchor; }
    void setAnchor(const Vector3& a);
    Vector3 axis() const { return _axis; }
    void setAxis(const Vector3& a);
    // Force above which the joint breaks (the default, the largest float, never breaks).
    // A broken joint is destroyed.
    float breakForce() const { return _breakForce; }
    void setBreakForce(float force);
    bool enableCollision() const { return _enableCollision; }
    void setEnableCollision(bool on);

    bool broken() const { return _broken; }

protected:
    void onEnable() override;
    void onDisable() override;
    // Subclasses call this when a limit or frame setting changes at run time.
    void rebuild();
    // Builds the Bullet constraint between the two bodies given both joint frames, each in its
    // body's Bullet frame (x along `axis`, y along the joint's secondary axis).
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                              const btTransform& frameB) const = 0;
    btTypedConstraint* constraint() const { return _constraint.get(); }
    // The joint's secondary axis in local space (perpendicular to `axis` after building).
    virtual Vector3 secondaryAxis() const { return {0.0f, 1.0f, 0.0f}; }

    Handle<Rigidbody> _connectedBody;
    Vector3 _anchor{0.0f};
    Vector3 _axis{1.0f, 0.0f, 0.0f};
    float _breakForce = math::kMax;  // the largest float: never breaks
    bool _enableCollision = false;

private:
    friend class PhysicsWorld;
    std::unique_ptr<btTypedConstraint> _constraint;
    bool _dirty = true;
    bool _broken = false;
    bool _connectedFrameKnown = false;
    Rigidbody* _frameFor = nullptr;  // the connected body the stored frame belongs to
    Vector3 _connectedPosition{0.0f};  // joint frame in the connected object's (or the world's) frame
    Quaternion _connectedRotation{1, 0, 0, 0};
    Rigidbody* _builtA = nullptr;
    Rigidbody* _builtB = nullptr;
    uint32_t _builtGenerationA = 0, _builtGenerationB = 0;
};

}  // namespace zz
