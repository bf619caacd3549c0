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
    // What a step's moves read comes first.
    BodyProxy proxy;            // for our own object
    bool live = false;
    bool inWorld = false;       // our own object is in the Bullet world
    bool compounded = false;    // the part lives in the attached body's shape
    bool dirty = true;          // shape or settings must be rebuilt
    bool moving = false;
    uint32_t version = ~0u;     // transform version last pushed or read
    uint64_t seq = 0;           // when it went live: its place in the world's collider list
    uint64_t movedInPass = 0;   // the last pass of moves (PhysicsWorld::pushMoved) that concerned it
    Vector3 scale{1.0f};
    int layer = 0;
    Transform* parent = nullptr;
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
    // What a step's moves read comes first.
    BodyProxy proxy;
    bool live = false;
    bool inWorld = false;
    bool parked = false;  // built but kept out of Bullet: nothing there needs it yet
    bool pinned = false;  // kinematic, with a joint to a simulated body: the solver reads its pose
    bool dirty = true;
    uint32_t version = ~0u;
    uint64_t seq = 0;  // when it went live: its place in the world's body list
    uint64_t movedInPass = 0;  // the last pass of moves (PhysicsWorld::pushMoved) that concerned it
    int layer = 0;
    int depth = 0;  // hierarchy depth: parents are written back before their children
    uint32_t generation = 1;  // bumped whenever joints must be rebuilt against it
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    btTransform frame = btTransform::getIdentity();  // the Bullet body's frame in the object's frame
    std::vector<Collider*> colliders;                 // parts, by compound child index
};

}  // namespace zz
