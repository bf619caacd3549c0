#pragma once
// The Bullet side of the physics world: the dynamics world on our layered broadphase, our
// pair filter, and query callbacks that speak in layers, trigger choice and "ignore what contains the start".
// Components register their Bullet objects here through a BodyProxy kept in the
// object's user pointer; nothing here knows about game objects.
#include "engine/core/Handle.h"
#include "engine/physics/LayerMatrix.h"
#include <btBulletDynamicsCommon.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <memory>
#include <vector>

namespace zz {

class Collider;
class LayerBroadphase;
struct TriangleMesh;

// One collider as Bullet sees it.
struct ShapePart {
    void* owner = nullptr;           // the collider component
    Handle<Collider> handle;         // the same, for telling later whether it still exists
    uint32_t layerBit = 1;
    bool trigger = false;
    uint64_t order = 0;              // creation order: ties and event order are decided by it
    const TriangleMesh* mesh = nullptr;
    btCollisionShape* shape = nullptr;              // the part's own shape (a child of a compound, or the whole)
    btTransform local = btTransform::getIdentity();  // the shape's frame in the Bullet object's frame
};

// One Bullet collision object (a static shape, a trigger, a rigid body with its colliders).
struct BodyProxy {
    // Where code last put the object (see BulletWorld::place). A moving object put where its
    // broadphase box still covers it is left where Bullet had it until something looks at it
    // or may touch it (BulletWorld::fresh); its place is then `frame` carried to the pending
    // pose. These come first: they are what a step's moves read. The box is the tree's grown
    // one, read back after each change; the reach is the shape's bounds (with Bullet's contact
    // margin) in the frame of what code moves, which tells cheaply whether a pose stays inside.
    btVector3 fatMin{0, 0, 0}, fatMax{0, 0, 0};
    btVector3 reachCentre{0, 0, 0}, reachHalf{0, 0, 0};
    btQuaternion pendingRotation = btQuaternion::getIdentity();
    btVector3 pendingPosition{0, 0, 0};
    // A pose known to be covered, and how far the object's bounds may go from where they are
    // there, down and up each axis, and stay inside the box: most moves of an animated bone are
    // told from it with a few products. Twice the reach's farthest distance from the origin of
    // what code moves turns the change of the quaternion into a distance.
    btQuaternion anchorRotation = btQuaternion::getIdentity();
    btVector3 anchorPosition{0, 0, 0};
    btVector3 roomBelow{0, 0, 0}, roomAbove{0, 0, 0};
    bool anchored = false;
    btScalar turnReach = 0;
    const btTransform* frame = nullptr;  // the Bullet object's frame in that of what code moves
    bool fatKnown = false;
    bool deferred = false;  // waiting for fresh() (the object carries the mark too)

    bool moving = false;  // has a rigid body, a character controller or a mover above it
    bool trigger = false;
    btCollisionObject* object = nullptr;
    uint32_t layerBits = 0;     // union of the parts' layers
    uint32_t collidesWith = 0;  // union of the layer-matrix rows of those layers
    std::vector<ShapePart*> parts;  // by compound child index; a single entry for a plain shape
    const void* rigidbody = nullptr;  // colliders of one body never pair with each other

    // What an object waiting for fresh() carries in its second user index (Bullet never reads it).
    static constexpr int kWaitingMark = 0x5a5a0001;

    // Whether a pose is surely covered by being near the anchored one. A point at distance r from
    // the origin of what code moves goes along an axis by that axis's part of the change dp of
    // the position, give or take at most 2 |dq| r for a change dq of the (unit) quaternion; the
    // bounds Bullet gives an object are the box around its shape's box's corners (or around its
    // points) grown by a margin, so they move no further.
    bool nearAnchor(const btVector3& position, const btQuaternion& rotation) const {
        if (!anchored) return false;
#if defined(__SSE2__)
        const __m128 dq = _mm_sub_ps(_mm_loadu_ps(&rotation[0]), _mm_loadu_ps(&anchorRotation[0]));
        const __m128 sq = _mm_mul_ps(dq, dq);
        const __m128 pairs = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128 length2 = _mm_add_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128 t = _mm_mul_ps(_mm_sqrt_ps(length2), _mm_set1_ps(turnReach));
        const __m128 dp = _mm_sub_ps(_mm_loadu_ps(position.m_floats), _mm_loadu_ps(anchorPosition.m_floats));
        const __m128 fits = _mm_and_ps(_mm_cmple_ps(_mm_sub_ps(t, dp), _mm_loadu_ps(roomBelow.m_floats)),
                                       _mm_cmple_ps(_mm_add_ps(t, dp), _mm_loadu_ps(roomAbove.m_floats)));
        return (_mm_movemask_ps(fits) & 7) == 7;
#else
        const btVector3 dp = position - anchorPosition;
        const btScalar dx = rotation.x() - anchorRotation.x(), dy = rotation.y() - anchorRotation.y();
        const btScalar dz = rotation.z() - anchorRotation.z(), dw = rotation.w() - anchorRotation.w();
        const btScalar t = btSqrt(dx * dx + dy * dy + dz * dz + dw * dw) * turnReach;
        return t - dp.x() <= roomBelow.x() && t - dp.y() <= roomBelow.y() && t - dp.z() <= roomBelow.z() &&
               t + dp.x() <= roomAbove.x() && t + dp.y() <= roomAbove.y() && t + dp.z() <= roomAbove.z();
#endif
    }
    // Notes a pose to be taken by fresh().
    void wait(const btVector3& position, const btQuaternion& rotation) {
        pendingPosition = position;
        pendingRotation = rotation;
        if (!deferred) object->setUserIndex2(kWaitingMark);  // an object left waiting is not touched again
        deferred = true;
    }

    ShapePart* part(int childIndex) const {
        if (parts.size() == 1) return parts[0];
        return childIndex >= 0 && childIndex < static_cast<int>(parts.size()) ? parts[childIndex] : nullptr;
    }
    static BodyProxy* of(const btCollisionObject* o) {
        return o ? static_cast<BodyProxy*>(o->getUserPointer()) : nullptr;
    }
};

struct QueryFilter {
    uint32_t mask = ~0u;
    bool triggers = false;                       // include trigger colliders
    bool ignoreContaining = true;                // skip colliders that contain the query's start point
    const btCollisionObject* ignore = nullptr;   // e.g. the character controller's own capsule
    bool staticOnly = false;                     // only things that never move
    bool skipStartOverlaps = false;              // sweeps: no hits at the very start
    // Further parts to leave out, for instance everything under a character's own object.
    bool (*ignorePart)(const ShapePart& part, const void* context) = nullptr;
    const void* ignoreContext = nullptr;
};

struct RawHit {
    ShapePart* part = nullptr;
    BodyProxy* body = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
    float fraction = 1.0f;
    int triangle = -1;
};

struct RawContact {
    ShapePart* part = nullptr;
    btVector3 normal{0, 0, 0};  // points from the other shape towards the query shape
    float depth = 0.0f;         // positive when overlapping
};

class BulletWorld {
public:
    BulletWorld();
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDiscreteDynamicsWorld& dynamics() { return *_world; }
    btCollisionDispatcher& dispatcher() { return *_dispatcher; }
    LayerMatrix& layers() { return _layers; }
    const LayerMatrix& layers() const { return _layers; }

    void add(BodyProxy& proxy);     // rigid bodies go to the dynamics, others to collision only
    void remove(BodyProxy& proxy);
    // Teleports a proxy's object that is in the world to its frame carried to the pose
    // (position, rotation). With `mayDefer` (a kinematic object the solver never reads on its
    // own, i.e. not jointed to a simulated body), a pose its broadphase box already covers is
    // only noted: the broadphase is left exactly as placing it would leave it (a box that
    // covers the new one is not touched), and the object is brought there by fresh() before
    // anything reads it: a query's broadphase walk, the pair tests of a step, a component.
    void place(BodyProxy& proxy, const btVector3& position, const btQuaternion& rotation, bool mayDefer) {
        // Most moves of an animated bone are told covered here, at the caller.
        if (mayDefer && _deferPlacing && proxy.fatKnown && proxy.nearAnchor(position, rotation))
            proxy.wait(position, rotation);
        else
            placeOrWait(proxy, position, rotation, mayDefer);
    }
    // Brings an object placed with deferral to its pose, with the exact box and, inside a step,
    // the velocities a kinematic body gets at the step's start; nothing for any other object.
    static void fresh(const btCollisionObject& object);
    // On by default; off places every object at once (the results are the same, only slower).
    void setDeferredPlacing(bool on) { _deferPlacing = on; }
    void setGravity(const btVector3& g) { _world->setGravity(g); }
    void step(float seconds);
    // On by default: the step skips what Bullet's own passes would do for joints and bodies
    // that no force moves; off runs those passes (the results are the same, only slower).
    void setStepShortcuts(bool on);
    // What the last step may have done: simulated some body that forces move, given the solver
    // some joint (only the solver breaks joints). Each is true when it cannot be told.
    bool lastStepSimulated() const;
    bool lastStepSolvedJoints() const;
    // Trigger pairs of spheres with spheres, capsules and boxes found touching in the last step. They are
    // answered by the distance between the shapes alone, without a contact manifold, and
    // are listed here instead of among the dispatcher's manifolds.
    struct Touch {
        ShapePart* a = nullptr;
        ShapePart* b = nullptr;
    };
    const std::vector<Touch>& touches() const { return _touches; }

    // Queries. All hit lists come sorted by distance from the start, nearest first.
    bool rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RawHit& out) const;
    void rayAll(const btVector3& from, const btVector3& to, const QueryFilter& f, std::vector<RawHit>& out) const;
    // The hit rayAll would list first (the nearest; of equally near ones, the earliest made
    // part), without listing the others.
    bool rayFirst(const btVector3& from, const btVector3& to, const QueryFilter& f, RawHit& out) const;
    bool sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f,
               RawHit& out) const;
    // Parts overlapping `shape` placed at `where`, each once, in creation order.
    void overlap(btCollisionShape& shape, const btTransform& where, const QueryFilter& f,
                 std::vector<ShapePart*>& out) const;
    // Penetrations of `shape` at `where` (for pushing a character out of geometry).
    void contacts(btCollisionShape& shape, const btTransform& where, const QueryFilter& f,
                  std::vector<RawContact>& out) const;
    // A ray against one part only.
    static bool rayPart(const ShapePart& part, const btCollisionObject& object, const btVector3& from,
                        const btVector3& to, RawHit& out);

    static bool accepts(const BodyProxy& body, const QueryFilter& f);
    static bool accepts(const ShapePart& part, const QueryFilter& f);
    static bool contains(const ShapePart& part, const btCollisionObject& object, const btVector3& worldPoint);

private:
    void placeOrWait(BodyProxy& proxy, const btVector3& position, const btQuaternion& rotation, bool mayDefer);
    void noteBounds(BodyProxy& proxy);
    void readFatBox(BodyProxy& proxy);

    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    LayerMatrix _layers;
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<LayerBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    PairFilter _pairFilter;
    std::vector<Touch> _touches;
    bool _deferPlacing = true;
    // Trigger pairs of a sphere and a capsule, answered without Bullet's general convex test.
    std::unique_ptr<btCollisionAlgorithmCreateFunc> _sphereCapsule, _capsuleSphere;
};

}  // namespace zz
