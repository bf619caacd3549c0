#pragma once
// A body the simulation moves: it gathers the solid colliders on its object and on children
// without a body of their own. Kinematic bodies follow their transform (teleported to it
// before each step); simulated bodies write their pose back after each step.
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"
#include <memory>

namespace zz {

class PhysicsWorld;
struct RigidbodyBody;

class Rigidbody final : public Component {
    ZZ_COMPONENT(Rigidbody, Component)

    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return _mass; }
    void setMass(float mass);
    bool isKinematic() const { return _isKinematic; }
    void setIsKinematic(bool kinematic);
    bool useGravity() const { return _useGravity; }
    void setUseGravity(bool gravity);
    float drag() const { return _drag; }
    void setDrag(float drag);
    float angularDrag() const { return _angularDrag; }
    void setAngularDrag(float drag);
    uint32_t constraints() const { return _constraints; }
    void setConstraints(uint32_t constraints);
    // Swept collision for fast bodies (thrown objects).
    bool continuousCollision() const { return _continuousCollision; }
    void setContinuousCollision(bool on);

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const Vector3& w);
    // Centre of mass in world space.
    Vector3 worldCenterOfMass() const;
    Vector3 position() const;

    void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);  // in the body's frame
    void addTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    // A push from `centre` that falls off linearly to zero at `radius`, along the line from the
    // centre (lowered by `upwardsModifier`) to the body's nearest point.
    void addExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void sleep();
    void wakeUp();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend class Joint;
    void applyLinear(const Vector3& amount, const Vector3* worldPoint, ForceMode mode);
    void applyAngular(const Vector3& amount, ForceMode mode);
    void settingsChanged();

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    bool _continuousCollision = false;
    uint32_t _constraints = FreezeNone;
    std::unique_ptr<RigidbodyBody> _body;
};

}  // namespace zz
