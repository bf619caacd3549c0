#pragma once
// Plain records the physics API hands out: hits, contacts and their options.
#include "engine/core/Math.h"
#include <cstdint>
#include <vector>

namespace zz {

class Collider;
class CharacterController;
class GameObject;
class Rigidbody;
class Transform;

// Whether a query reports trigger colliders. Queries ignore them unless asked.
enum class QueryTriggerInteraction : uint8_t { Ignore, Collide };

enum class ForceMode : uint8_t {
    Force,           // mass times distance per second squared, for one physics step
    Acceleration,    // like Force, ignoring mass
    Impulse,         // a change of momentum, at once
    VelocityChange,  // like Impulse, ignoring mass
};

// Rigid body constraints; combine with |.
enum RigidbodyConstraints : uint32_t {
    FreezeNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

// One accepted hit of a ray or sweep. A default-constructed record is "all zero": nothing hit.
struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider is attached to, if any
    int triangleIndex = -1;          // mesh colliders only
    Vector2 textureCoord{0.0f};      // mesh colliders with texture coordinates only

    GameObject* gameObject() const;
    Transform* transform() const;
};

struct ContactPoint {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};  // from the other collider towards this one
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision callback receives, seen from the receiving side.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 relativeVelocity{0.0f};  // other's velocity minus ours, just before the step
    std::vector<ContactPoint> contacts;
};

// What a character controller's touch callback receives, once per touched collider per move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    Vector3 moveDirection{0.0f};
    float moveLength = 0.0f;
};

}  // namespace zz
