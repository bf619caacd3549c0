#pragma once
// The base of every collider: a shape on its object, solid or a trigger, on the object's
// layer. A disabled collider, or one on an inactive object, is not in the physics world.
#include "engine/core/Behaviour.h"
#include "engine/physics/CollisionShapes.h"
#include "engine/physics/PhysicsTypes.h"
#include <memory>
#include <string>

namespace zz {

class Rigidbody;
class PhysicsWorld;
struct ColliderBody;

class Collider : public Behaviour {
    ZZ_COMPONENT(Collider, Behaviour)

    Collider();
    ~Collider() override;

    bool isTrigger() const { return _isTrigger; }
    void setIsTrigger(bool trigger);

    // The nearest rigid body on this object or an ancestor, or null.
    Rigidbody* attachedRigidbody() const;

    virtual ShapeKind kind() const = 0;

    // A ray against this collider only (triggers included); false when it misses.
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance) const;

    // The kind of surface the shape stands for ("metal", "wood", "concrete", "flesh", ...), read
    // by whatever reacts to a hit on it (impact marks, footsteps); empty when the level set none.
    const std::string& surface() const { return _surface; }
    void setSurface(std::string surface) { _surface = std::move(surface); }

    // Creation order; contacts of one step are reported in this order.
    uint64_t creationOrder() const { return _order; }

protected:
    void onEnable() override;
    void onDisable() override;
    // Subclasses call this when a shape setting changes at run time.
    void shapeChanged();
    virtual ShapeDesc shapeDesc() const = 0;

    bool _isTrigger = false;
    std::string _surface;

private:
    friend class PhysicsWorld;
    friend class CharacterController;
    std::unique_ptr<ColliderBody> _body;
    uint64_t _order;
};

}  // namespace zz
