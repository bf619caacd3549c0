#pragma once
// The physics of one world: gravity, the layer collision matrix, queries, and the step that
// the frame loop runs after every per-physics-step callback. Reach it with
// `world.system<PhysicsWorld>()`.
//
// Contact rules:
// - A pair is considered when both colliders are enabled on active objects, their layers
//   collide, and at least one of them moves (it has a rigid body, a character controller or
//   a registered mover on its object or an ancestor). Pairs of two things that never move
//   are never reported. Colliders of one rigid body never pair with each other.
// - Trigger pairs (at least one trigger, two triggers included) give one "entered" in the
//   first step of overlap, one "stays" in each later step, and one "left" in the first step
//   after they part, are disabled or deactivated; a destroyed collider's pairs end silently.
//   They go to the enabled behaviours of the two objects that carry the colliders.
// - Solid pairs with at least one simulated (non-kinematic) body give "collision entered"
//   in their first step of contact, to both colliders' objects and, when the collider sits
//   on a child, to the object of its rigid body as well.
// - Everything is delivered after the simulation step from our own bookkeeping, in a
//   deterministic order (the same scene stepped the same way gives the same sequence);
//   handlers may enable, disable or destroy anything.
// - A kinematic body does not carry a character controller standing on it; the controller
//   is pushed out of whatever moved into it at its next move.
//
// Transforms: what code moved (static colliders, kinematic bodies, triggers, bones posed by
// the animator) is teleported there at the start of the next step; simulated bodies write
// their pose back after it, parents before children. Colliders riding on a simulated body
// without being part of its shape (triggers, meshes) follow it after the step, so their
// contacts lag the body by one step. The solid colliders of a body keep the place relative
// to it they had when the body was built; a change of a collider's settings, or a collider
// or body coming or going, rebuilds it with the places of that moment. (Animated hit boxes
// therefore each want a kinematic body of their own, as ragdoll bones have.) A kinematic body
// or solid collider moved where its broadphase box still covers it reaches Bullet only when
// a query, a step's pair tests or the solver comes to it; nobody can tell the difference.
// Queries see the world as of the last step, except character controllers, which are
// always where their object is.
//
// Query rules: distances in metres, directions need not be normalised, masks are 32-bit
// layer masks, triggers are ignored unless asked for, and a ray or sweep ignores every
// collider that contains its start point. Rays meet spheres, boxes and capsules exactly
// (Bullet's own convex ray test stops up to a centimetre short and can report near misses).
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/WorldSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include <memory>
#include <unordered_map>
#include <vector>

namespace zz {

class BulletWorld;
class CharacterController;
class Collider;
class GameObject;
class Joint;
class Rigidbody;
struct ShapePart;

enum class PairChange : uint8_t;

class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    int order() const override { return -100; }
    void simulate(float step) override;
    void sceneUnloaded() override;

    Vector3 gravity() const { return _gravity; }
    void setGravity(const Vector3& g);

    // The layer collision matrix; every pair collides until told otherwise.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;

    // The same ray against the world as it stands, without first taking in the colliders
    // enabled, created or changed since the last step or query (removed ones are already out):
    // a look that changes nothing about what is simulated next. An observer that must leave the
    // run exactly as it would be without it (the bot, whose recorded input replays to the same
    // state) asks this; it may see a new collider a frame late.
    bool raycastAsIs(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                     float maxDistance = math::kInfinity, LayerMask mask = LayerMask::everything(),
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore) const;

    // The nearest hit within `maxDistance`.
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance = math::kInfinity, LayerMask mask = LayerMask::everything(),
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance = math::kInfinity,
                 LayerMask mask = LayerMask::everything(),
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Every hit within `maxDistance`, sorted by distance, nearest first (one per collider).
    std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance = math::kInfinity, LayerMask mask = LayerMask::everything(),
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // The first hit of raycastAll's list that `skip` keeps, without making the list: the
    // nearest of the colliders `skip(collider, its rigid body or null)` does not turn down.
    template <class Skip>
    bool raycastSkipping(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                         LayerMask mask, const Skip& skip,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore) {
        return raycastSkipping(
            origin, direction, hit, maxDistance, mask,
            [](const Collider& c, const Rigidbody* b, const void* s) { return (*static_cast<const Skip*>(s))(c, b); },
            &skip, triggers);
    }
    using ColliderSkip = bool (*)(const Collider& collider, const Rigidbody* body, const void* context);
    bool raycastSkipping(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                         LayerMask mask, ColliderSkip skip, const void* context, QueryTriggerInteraction triggers);
    // A sphere swept from `origin`; colliders already overlapping it at the start are not reported.
    bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = math::kInfinity, LayerMask mask = LayerMask::everything(),
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Colliders overlapping a sphere or a box, each once, in creation order.
    std::vector<Collider*> overlapSphere(const Vector3& centre, float radius, LayerMask mask = LayerMask::everything(),
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    std::vector<Collider*> overlapBox(const Vector3& centre, const Vector3& halfExtents,
                                      const Quaternion& rotation = math::identity(),
                                      LayerMask mask = LayerMask::everything(),
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // Colliders on `object` and below it count as moving (for instance under a navigation
    // agent) while registered; calls nest.
    void addMover(GameObject& object);
    void removeMover(GameObject& object);

    // Kinematic bodies and moving colliders that code (an animator, an agent) moved where
    // nothing can yet touch them are taken into Bullet only when a query, a step's contact
    // tests or the solver reaches them; what anything sees is the same as when every move is
    // taken in at once, which switching this off does (for comparing).
    void setDeferredPlacing(bool on);

    // Number of simulated steps so far.
    int64_t stepCount() const { return _stepCount; }

    // --- used by the physics components ---
    BulletWorld& bullet() { return *_bullet; }
    void colliderLive(Collider& c, bool live);
    void colliderChanged(Collider& c);
    void bodyLive(Rigidbody& b, bool live);
    void bodyChanged(Rigidbody& b);
    void jointLive(Joint& j, bool live);
    void jointChanged(Joint& j);
    // Brings Bullet up to date with the components (structure and moved transforms).
    void synchronize();
    // Puts a collider of its own where its transform is (after a character controller moved).
    void placeStandalone(Collider& c);
    // Brings only the structure up to date (cheap when nothing changed).
    void ensureStructure() { refreshStructure(); }
    RaycastHit makeHit(const struct RawHit& raw, const Vector3& origin, float length) const;
    static Collider* colliderOf(const ShapePart* part);

private:
    void simulateOnly(float step);
    void deliverContacts();
    void refreshStructure();
    void prepareQuery();
    void resolveAttachment(Collider& c);
    void rebuildBody(Rigidbody& b);
    void rebuildCollider(Collider& c);
    void fillPart(Collider& c);
    void rebuildJoint(Joint& j);
    void removeCollider(Collider& c);
    void removeBody(Rigidbody& b);
    void removeJoint(Joint& j);
    bool jointTouches(const Rigidbody& b) const;
    bool enterBullet(Rigidbody& b);
    void pushMoved();
    void pinKinematicJointEnds();
    void writeBack();
    void followMoved();
    void breakJoints();
    void collectContacts();
    bool isMoving(const Collider& c) const;
    void sendTrigger(Collider& self, Collider& other, PairChange change);

    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::unique_ptr<BulletWorld> _bullet;
    Vector3 _gravity{0.0f, -9.81f, 0.0f};
    int64_t _stepCount = 0;
    bool _structureDirty = false;
    std::vector<Collider*> _colliders;
    std::vector<Rigidbody*> _bodies;
    std::vector<Joint*> _joints;
    std::vector<Collider*> _controllers;
    std::unordered_map<const GameObject*, int> _movers;
};

}  // namespace zz
