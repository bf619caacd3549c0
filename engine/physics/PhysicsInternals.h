#pragma once
// Bullet state behind the physics components. Only the physics module's sources include it.
#include "engine/core/Handle.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/CollisionShapes.h"
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <memory>
#include <vector>

namespace zz {

class Behaviour;
class Collider;
class Rigidbody;
class Transform;

struct ColliderBody {
    BodyProxy proxy;            // for our own object
    bool live = false;
    bool inWorld = false;       // our own object is in the Bullet world
    bool compounded = false;    // the part lives in the attached body's shape
    bool dirty = true;          // shape or settings must be rebuilt
    bool moving = false;
    // Its place in the world's collider list while live, which is also that of what the
    // world's moves read of it (version, layer, parent, scale: see PhysicsWorld's Impl).
    uint32_t slot = 0;
    ShapePart part;
    // The object's behaviours that take trigger callbacks, valid while the object's component
    // list is unchanged: components are only ever appended, so its length and the identity of
    // its last component tell.
    struct Receivers {
        size_t count = ~size_t(0);
        int32_t lastId = 0;
        std::vector<Behaviour*> list;
    } triggerReceivers;
    BuiltShape built;
    std::unique_ptr<btCollisionObject> object;  // when the collider stands on its own
    BodyProxy* owner = nullptr;                 // the proxy the part lives in: ours or a body's
    Rigidbody* attached = nullptr;              // resolved attachment
};

struct RigidbodyBody {
    BodyProxy proxy;
    bool live = false;
    bool inWorld = false;
    bool parked = false;  // built but kept out of Bullet: nothing there needs it yet
    bool dirty = true;
    // Its place in the world's body list while live, which is also that of what the world's
    // moves read of it (version, layer, pinned: see PhysicsWorld's Impl).
    uint32_t slot = 0;
    int depth = 0;  // hierarchy depth: parents are written back before their children
    uint32_t generation = 1;  // bumped whenever joints must be rebuilt against it
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    btTransform frame = btTransform::getIdentity();  // the Bullet body's frame in the object's frame
    std::vector<Collider*> colliders;                 // parts, by compound child index
    btVector3 velocityBeforeStep{0, 0, 0};
};

}  // namespace zz
