#include "engine/physics/BulletWorld.h"
#include "engine/core/ObjectPool.h"
#include "engine/physics/CollisionShapes.h"
#include "engine/physics/LayerBroadphase.h"
#include "engine/physics/SlotBits.h"
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <LinearMath/btAlignedAllocator.h>
#include <algorithm>
#include <cmath>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zz {

// The step's view of a world's bodies that are not static, slot for slot as Bullet lists them
// (Bullet appends a body it adds and fills a removed one's slot with the last). A slot's bit is
// clear only for an animated bone (kinematic, never deactivated) found waiting for its pose:
// the step has nothing to do for it, and it keeps waiting until fresh() sets the bit again or
// it leaves the world. Bullet takes a body's kind when it is added and ours change kind only
// out of the world, so what made a bone a bone holds while its bit is clear.
struct StepRoster {
    SlotBits busy;  // set when the step must look at the body
    // Set for a body that came into the world since the step last came to it: a body that was
    // simulated may bring a force along as it comes back kinematic.
    SlotBits newcomer;
    std::vector<BodyProxy*> owners;  // our proxy of each slot's body; null for anybody else's
    // The linear velocity, as the step began, of each body whose velocity the step may change
    // (in the order the step came to them; a body may come twice, its first entry counts).
    struct Start {
        const btRigidBody* body;
        btVector3 velocity;
    };
    std::vector<Start> starts;
    bool startsSorted = true;

    int size() const { return static_cast<int>(owners.size()); }
    bool isBusy(int slot) const { return busy.test(static_cast<size_t>(slot)); }
    void markBusy(int slot) { busy.set(static_cast<size_t>(slot)); }
    void markIdle(int slot) { busy.set(static_cast<size_t>(slot), false); }
    void append() {
        owners.push_back(nullptr);
        busy.fit(owners.size());
        newcomer.fit(owners.size());
        markBusy(size() - 1);
        newcomer.set(owners.size() - 1);
    }
    // As Bullet's array does: the last slot's body moves into the one that goes.
    void removeAt(int slot) {
        const int last = size() - 1;
        if (owners[static_cast<size_t>(slot)]) owners[static_cast<size_t>(slot)]->rosterSlot = -1;
        if (slot != last) {
            busy.set(static_cast<size_t>(slot), busy.test(static_cast<size_t>(last)));
            newcomer.set(static_cast<size_t>(slot), newcomer.test(static_cast<size_t>(last)));
            BodyProxy* moved = owners[static_cast<size_t>(last)];
            owners[static_cast<size_t>(slot)] = moved;
            if (moved) moved->rosterSlot = slot;
        }
        markIdle(last);
        newcomer.set(static_cast<size_t>(last), false);
        owners.pop_back();
        busy.fit(owners.size());
        newcomer.fit(owners.size());
    }
    // Starts again from Bullet's list, every body busy; our proxies are found by their objects.
    void rebuild(const btAlignedObjectArray<btRigidBody*>& bodies) {
        std::vector<BodyProxy*> known;
        for (BodyProxy* p : owners)
            if (p) known.push_back(p), p->rosterSlot = -1;
        owners.assign(static_cast<size_t>(bodies.size()), nullptr);
        busy.fill(owners.size());
        newcomer = busy;
        for (BodyProxy* p : known) {
            const int at = bodies.findLinearSearch(btRigidBody::upcast(p->object));
            if (at < bodies.size()) owners[static_cast<size_t>(at)] = p, p->rosterSlot = at;
        }
    }
    void noteStart(const btRigidBody& body) {
        starts.push_back({&body, body.getLinearVelocity()});
        startsSorted = false;
    }
    const Start* startOf(const btRigidBody& body) {
        if (!startsSorted) {
            std::stable_sort(starts.begin(), starts.end(),
                             [](const Start& a, const Start& b) { return std::less<const void*>()(a.body, b.body); });
            startsSorted = true;
        }
        const auto at = std::lower_bound(starts.begin(), starts.end(), &body, [](const Start& s, const btRigidBody* b) {
            return std::less<const void*>()(s.body, b);
        });
        return at != starts.end() && at->body == &body ? &*at : nullptr;
    }
};

namespace {

btVector3 worldNormal(const btCollisionObject& o, const btVector3& n, bool inWorld) {
    return inWorld ? n : o.getWorldTransform().getBasis() * n;
}

// The part a hit belongs to: compound children are told apart by the child index Bullet
// puts in the triangle slot of the shape info; for meshes that slot is the triangle.
ShapePart* partOfHit(const BodyProxy& body, const btCollisionWorld::LocalShapeInfo* info, int& triangle) {
    triangle = -1;
    if (body.parts.size() == 1) {
        if (info && body.parts[0]->mesh) triangle = info->m_triangleIndex;
        return body.parts[0];
    }
    return body.part(info ? info->m_triangleIndex : -1);
}

// Lets the broadphase skip the trees a query cannot use (other layers, triggers).
LayerBroadphase::Scope scopeOf(const QueryFilter& f) {
    LayerBroadphase::Scope s;
    s.mask = f.mask;
    s.triggers = f.triggers;
    s.staticOnly = f.staticOnly;
    return s;
}

bool proxyAccepted(btBroadphaseProxy* proxy, const QueryFilter& f) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!object || object == f.ignore) return false;
    const BodyProxy* body = BodyProxy::of(object);
    return body && BulletWorld::accepts(*body, f);
}

// Whether a ray result's part is one the query keeps: on an accepted layer, and not the
// shape the ray starts inside when those are skipped.
bool keeps(const QueryFilter& filter, const ShapePart* part, const btCollisionObject& object, const btVector3& from) {
    if (!part || !BulletWorld::accepts(*part, filter)) return false;
    return !(filter.ignoreContaining && BulletWorld::contains(*part, object, from));
}

// A ray result as the queries hand it on.
void record(RawHit& hit, ShapePart* part, const btCollisionWorld::LocalRayResult& r, bool normalInWorld,
            const btVector3& from, const btVector3& to, int triangle) {
    hit.part = part;
    hit.body = const_cast<BodyProxy*>(BodyProxy::of(r.m_collisionObject));
    hit.fraction = r.m_hitFraction;
    hit.normal = worldNormal(*r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
    hit.point = from.lerp(to, r.m_hitFraction);
    hit.triangle = triangle;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    btVector3 from, to;
    RawHit hit;
    ShapePart* only = nullptr;  // set when casting against a single part
    ClosestRay(const QueryFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxyAccepted(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const BodyProxy* body = BodyProxy::of(r.m_collisionObject);
        int triangle = -1;
        ShapePart* part = only;
        if (only && only->mesh && r.m_localShapeInfo) triangle = r.m_localShapeInfo->m_triangleIndex;
        if (!only) part = body ? partOfHit(*body, r.m_localShapeInfo, triangle) : nullptr;
        if (!keeps(filter, part, *r.m_collisionObject, from)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        record(hit, part, r, normalInWorld, from, to, triangle);
        return r.m_hitFraction;
    }
};

struct AllRay : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    btVector3 from, to;
    std::vector<RawHit>& hits;
    AllRay(const QueryFilter& f, const btVector3& a, const btVector3& b, std::vector<RawHit>& out)
        : filter(f), from(a), to(b), hits(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxyAccepted(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const BodyProxy* body = BodyProxy::of(r.m_collisionObject);
        int triangle = -1;
        ShapePart* part = body ? partOfHit(*body, r.m_localShapeInfo, triangle) : nullptr;
        if (!keeps(filter, part, *r.m_collisionObject, from)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        record(hits.emplace_back(), part, r, normalInWorld, from, to, triangle);
        return m_closestHitFraction;  // keep going: every hit is wanted
    }
};

// What AllRay would sort first, kept on the way. Hits as near as the best so far must still
// reach it, to be settled by creation order as the sort does: the bar it leaves for later hits
// is the next float above the best, never zero, so the walk visits what AllRay's visits.
struct FirstRay : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    btVector3 from, to;
    RawHit hit;
    FirstRay(const QueryFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
    // An object of one part that the filter turns down could give no hit worth keeping: it is
    // not ray tested at all (a zombie's own bones around the start of its line of sight).
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!proxyAccepted(proxy, filter)) return false;
        const BodyProxy* body = BodyProxy::of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return body->parts.size() != 1 || BulletWorld::accepts(*body->parts[0], filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const BodyProxy* body = BodyProxy::of(r.m_collisionObject);
        int triangle = -1;
        ShapePart* part = body ? partOfHit(*body, r.m_localShapeInfo, triangle) : nullptr;
        if (!keeps(filter, part, *r.m_collisionObject, from)) return m_closestHitFraction;
        if (hit.part && (r.m_hitFraction > hit.fraction ||
                         (r.m_hitFraction == hit.fraction && part->order >= hit.part->order)))
            return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        record(hit, part, r, normalInWorld, from, to, triangle);
        m_closestHitFraction = std::nextafter(r.m_hitFraction, btScalar(2));
        return m_closestHitFraction;
    }
};

// Walks the broadphase along a ray like Bullet's world ray test, but answers spheres, boxes,
// capsules and compounds of them exactly here; everything else (meshes, and rays starting
// inside a shape unless those are skipped) goes to Bullet's own test. Hits reach `result` as
// Bullet would hand them.
struct RayWalk : btBroadphaseRayCallback {
    btVector3 from, to;
    btTransform fromT, toT;
    btCollisionWorld::RayResultCallback& result;
    bool skipContaining;  // shapes holding the start are left out (the result would drop them)
    RayWalk(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& r, bool skipInside)
        : from(a), to(b), fromT(btQuaternion::getIdentity(), a), toT(btQuaternion::getIdentity(), b), result(r),
          skipContaining(skipInside) {
        const btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = dir.dot(b - a);
        length = m_lambda_max;
    }

    // For a result that keeps only its nearest hit, walked by LayerBroadphase::rayTestNearest:
    // after each object the walk's reach comes down to just past the result's bar, so boxes the
    // ray enters beyond it are left out. The slack covers the rounding between a box's entry
    // and a hit inside it, many times over.
    bool lowerReach = false;

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0.0f) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape& shape = *object->getCollisionShape();
        const btTransform& frame = object->getWorldTransform();
        if (!exact(*object, shape, frame))
            btCollisionWorld::rayTestSingle(fromT, toT, object, object->getCollisionShape(), frame, result);
        if (lowerReach)
            m_lambda_max = std::min(m_lambda_max, result.m_closestHitFraction * length + 1e-3f * (1.0f + length));
        return true;
    }

private:
    struct ChildHit {
        int child;
        float fraction;
        btVector3 normal;
    };

    // False when Bullet must answer for this object.
    bool exact(const btCollisionObject& object, const btCollisionShape& shape, const btTransform& frame) {
        const btVector3 a = frame.invXform(from), b = frame.invXform(to);
        float t;
        btVector3 n;
        if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
            switch (rayShape(shape, a, b, result.m_closestHitFraction, t, n)) {
                case RayShapeResult::Unsupported: return false;
                case RayShapeResult::Inside: return skipContaining;
                case RayShapeResult::Miss: return true;
                case RayShapeResult::Hit: report(object, nullptr, frame.getBasis() * n, t); return true;
            }
        }
        // Every child is answered here or the whole object goes to Bullet, so that no hit is
        // reported twice.
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        hits.clear();
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            const btTransform& x = compound.getChildTransform(i);
            switch (rayShape(*compound.getChildShape(i), x.invXform(a), x.invXform(b), result.m_closestHitFraction, t, n)) {
                case RayShapeResult::Unsupported: return false;
                case RayShapeResult::Inside:
                    if (!skipContaining) return false;
                    break;
                case RayShapeResult::Miss: break;
                case RayShapeResult::Hit: hits.push_back({i, t, frame.getBasis() * (x.getBasis() * n)}); break;
            }
        }
        for (const ChildHit& h : hits) {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = -1;
            info.m_triangleIndex = h.child;
            report(object, &info, h.normal, h.fraction);
        }
        return true;
    }

    void report(const btCollisionObject& object, btCollisionWorld::LocalShapeInfo* info, const btVector3& normal,
                float fraction) {
        if (!(fraction < result.m_closestHitFraction)) return;
        btCollisionWorld::LocalRayResult r(&object, info, normal, fraction);
        result.addSingleResult(r, true);
    }

    std::vector<ChildHit> hits;
    btScalar length = 0;
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& filter;
    btVector3 from;
    RawHit hit;
    ClosestSweep(const QueryFilter& f, const btVector3& start) : filter(f), from(start) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxyAccepted(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const BodyProxy* body = BodyProxy::of(r.m_hitCollisionObject);
        int triangle = -1;
        ShapePart* part = body ? partOfHit(*body, r.m_localShapeInfo, triangle) : nullptr;
        if (!part || !BulletWorld::accepts(*part, filter)) return m_closestHitFraction;
        if (filter.ignoreContaining && BulletWorld::contains(*part, *r.m_hitCollisionObject, from)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction && hit.part) return m_closestHitFraction;
        if (filter.skipStartOverlaps && r.m_hitFraction <= 0.0f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit.part = part;
        hit.body = const_cast<BodyProxy*>(body);
        hit.fraction = r.m_hitFraction;
        hit.normal = worldNormal(*r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorld);
        hit.point = r.m_hitPointLocal;  // Bullet hands this over in world space
        hit.triangle = triangle;
        return r.m_hitFraction;
    }
};

// Collects what a temporary object touches; works out which side of each contact is ours.
struct ContactCollector : btCollisionWorld::ContactResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* self;
    std::vector<ShapePart*>* parts = nullptr;
    std::vector<RawContact>* contacts = nullptr;
    ContactCollector(const QueryFilter& f, const btCollisionObject* s) : filter(f), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxyAccepted(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0.0f) return 0;
        const bool selfIsFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfIsFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const BodyProxy* body = BodyProxy::of(other);
        if (!body) return 0;
        ShapePart* part = body->part(selfIsFirst ? index1 : index0);
        if (!part || !BulletWorld::accepts(*part, filter)) return 0;
        if (parts) parts->push_back(part);
        if (contacts) {
            // Bullet's normal points from the second object to the first.
            const btVector3 n = selfIsFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            contacts->push_back({part, n, -cp.getDistance()});
        }
        return 0;
    }
};


// A sensor sphere against a capsule (a zombie's body) is the most common trigger pair by far.
// Bullet hands it to its general convex test (GJK); for a trigger only the distance matters,
// which for these two is the distance from the sphere's centre to the capsule's segment.
// Solid pairs keep Bullet's own test, with its contact memory.
class TriggerSphereCapsule final : public btActivatingCollisionAlgorithm {
public:
    TriggerSphereCapsule(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b, bool sphereFirst)
        : btActivatingCollisionAlgorithm(ci, a, b), _sphereFirst(sphereFirst) {
        _manifold = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
    }
    ~TriggerSphereCapsule() override {
        if (_manifold) m_dispatcher->releaseManifold(_manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        result->setPersistentManifold(_manifold);
        const btCollisionObjectWrapper* sw = _sphereFirst ? w0 : w1;
        const btCollisionObjectWrapper* cw = _sphereFirst ? w1 : w0;
        const auto* sphere = static_cast<const btSphereShape*>(sw->getCollisionShape());
        const auto* capsule = static_cast<const btCapsuleShape*>(cw->getCollisionShape());
        const btTransform& cx = cw->getWorldTransform();
        const btVector3 p = sw->getWorldTransform().getOrigin();
        const btVector3 axis = cx.getBasis().getColumn(capsule->getUpAxis());
        const btScalar half = capsule->getHalfHeight();
        const btScalar t = btClamped((p - cx.getOrigin()).dot(axis), -half, half);
        const btVector3 q = cx.getOrigin() + axis * t;
        btVector3 d = p - q;  // from the capsule towards the sphere
        const btScalar length = d.length();
        const btScalar rs = sphere->getRadius(), rc = capsule->getRadius();
        const btScalar distance = length - rs - rc;
        if (distance >= _manifold->getContactBreakingThreshold()) return;
        if (length > SIMD_EPSILON) {
            d /= length;
        } else {
            btVector3 other;
            btPlaneSpace1(axis, d, other);
        }
        // Bullet wants the normal on the second object pointing at the first, and a point on the second.
        if (_sphereFirst)
            result->addContactPoint(d, q + d * rc, distance);
        else
            result->addContactPoint(-d, p - d * rs, distance);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (_manifold) out.push_back(_manifold);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* solid = nullptr;  // Bullet's own, for solid pairs
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override {
            if (a->getCollisionObject()->hasContactResponse() && b->getCollisionObject()->hasContactResponse())
                return solid->CreateCollisionAlgorithm(ci, a, b);
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerSphereCapsule));
            return new (memory) TriggerSphereCapsule(ci, a, b, !m_swapped);
        }
    };

private:
    btPersistentManifold* _manifold = nullptr;
    bool _sphereFirst;
};

// What BulletWorld::place leaves in an object's second user index while the object waits
// for fresh(); Bullet itself never reads that index.
constexpr int kDeferred = BodyProxy::kWaitingMark;
// The time step of the step in progress, from the moment kinematic velocities are taken
// (zero outside a step).
thread_local btScalar g_kinematicStep = 0;

// The island a joint is solved with, as Bullet's solving pass reads it: that of its first
// body, or of the second when the first is in none (static, kinematic or the world).
int islandOf(const btTypedConstraint& c) {
    const int a = c.getRigidBodyA().getIslandTag();
    return a >= 0 ? a : c.getRigidBodyB().getIslandTag();
}

struct KeyedJoint {
    int island;
    int index;  // in the world's joint list
};

// Bullet's array quicksort, step for step, on the island numbers alone. It is not stable, so
// joints of one island come out in an order that depends on the whole list; doing the same
// moves on the same numbers puts every joint exactly where Bullet's sort puts it.
void sortLikeBullet(KeyedJoint* a, int lo, int hi) {
    int i = lo, j = hi;
    const int x = a[(lo + hi) / 2].island;
    do {
        while (a[i].island < x) ++i;
        while (x < a[j].island) --j;
        if (i <= j) {
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) sortLikeBullet(a, lo, j);
    if (i < hi) sortLikeBullet(a, i, hi);
}

// Hands each island Bullet's solver is given its bodies, contacts and joints in batches, as
// Bullet's own pass does; the joints come from a list of only those in some island.
struct IslandSolver final : btSimulationIslandManager::IslandCallback {
    btConstraintSolver* solver = nullptr;
    btContactSolverInfo* info = nullptr;
    btIDebugDraw* drawer = nullptr;
    btDispatcher* dispatcher = nullptr;
    std::vector<btTypedConstraint*> joints;  // sorted by island, none without one
    std::vector<int> islands;                // the island of each of those
    btAlignedObjectArray<btCollisionObject*> bodies;
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    btAlignedObjectArray<btTypedConstraint*> batch;

    void processIsland(btCollisionObject** islandBodies, int bodyCount, btPersistentManifold** islandManifolds,
                       int manifoldCount, int island) override {
        const auto [lo, hi] = std::equal_range(islands.begin(), islands.end(), island);
        const int count = static_cast<int>(hi - lo);
        btTypedConstraint** first = count ? &joints[static_cast<size_t>(lo - islands.begin())] : nullptr;
        if (info->m_minimumSolverBatchSize <= 1) {
            solver->solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, first, count, *info, drawer,
                               dispatcher);
            return;
        }
        for (int i = 0; i < bodyCount; ++i) bodies.push_back(islandBodies[i]);
        for (int i = 0; i < manifoldCount; ++i) manifolds.push_back(islandManifolds[i]);
        for (int i = 0; i < count; ++i) batch.push_back(first[i]);
        if (batch.size() + manifolds.size() > info->m_minimumSolverBatchSize) solveBatch();
    }
    void solveBatch() {
        solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(), manifolds.size() ? &manifolds[0] : nullptr,
                           manifolds.size(), batch.size() ? &batch[0] : nullptr, batch.size(), *info, drawer, dispatcher);
        bodies.resize(0);
        manifolds.resize(0);
        batch.resize(0);
    }
};

// Bullet refreshes the bounds of every awake object at each step. Ours that code moves
// (kinematic bodies, moving colliders of their own: a zombie's animated bones, its capsule and
// sensors) get theirs refreshed where they are moved, just before the step, so the step is
// left with the bodies it simulates itself.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        // Objects of ours that are not rigid bodies are static or kinematic, so the only others
        // are the simulated bodies, all on the step's list; they are refreshed in the world's
        // order, as the loop below would (a refresh may find new pairs).
        if (_movingKnown && !_plainLoose) {
            _loose.clear();
            for (btRigidBody* body : _moving)
                if (!body->isStaticOrKinematicObject()) _loose.push_back(body);
            if (_loose.size() * 16 < static_cast<size_t>(m_collisionObjects.size())) {
                std::sort(_loose.begin(), _loose.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
                    return a->getWorldArrayIndex() < b->getWorldArrayIndex();
                });
                for (btCollisionObject* o : _loose)
                    if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
                _anyLoose = !_loose.empty();
                return;
            }
        }
        bool loose = false;
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (o->isStaticOrKinematicObject()) continue;
            loose = true;
            if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
        }
        _anyLoose = loose;
    }
    // A kinematic body's velocity comes from its last two poses, which we always make the same
    // place; it only matters to the solver, which meets a body through a contact pair or a
    // joint. A body still waiting for its pose gets it there (BulletWorld::fresh), from the
    // same two poses, so it is not worked out here for nothing.
    //
    // This is the first thing a step does; it also lists the bodies the step has work for.
    // Bodies no force moves that never fall asleep (animated bones) take part in none of the
    // step's passes over bodies: those run over the others alone, in the world's order.
    void saveKinematicState(btScalar timeStep) override {
        g_kinematicStep = timeStep;
        // A tick callback may set any body's velocity in the middle of the step.
        const bool noteAll = !_shortcuts || m_internalTickCallback || m_internalPreTickCallback;
        if (noteAll)
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                if (m_nonStaticRigidBodies[i]) _roster.noteStart(*m_nonStaticRigidBodies[i]);
        if (!_shortcuts) {
            for (int i = 0; i < m_collisionObjects.size(); ++i) {
                btCollisionObject* o = m_collisionObjects[i];
                btRigidBody* body = btRigidBody::upcast(o);
                if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject() &&
                    o->getUserIndex2() != kDeferred)
                    body->saveKinematicState(timeStep);
            }
            return;
        }
        // Every body that is not static is on this list (Bullet takes a body's kind when it is
        // added, which is why changing it means adding the body again).
        _moving.clear();
        _forced.clear();
        _forcedKnown = true;
        bool anySimulated = false;
        const int count = m_nonStaticRigidBodies.size();
        if (_roster.size() != count) _roster.rebuild(m_nonStaticRigidBodies);
        btRigidBody* const* bodies = count ? &m_nonStaticRigidBodies[0] : nullptr;
        // The bodies come in the list's order; an animated bone found waiting is passed over
        // until it is woken.
        _roster.busy.forEach([&](size_t slot) {
            const int i = static_cast<int>(slot);
            if (i >= count) return;
            btRigidBody* body = bodies[i];
            if (!body) return;
            const int state = body->getActivationState();
            if (state == DISABLE_DEACTIVATION && body->isKinematicObject()) {  // an animated bone
                if (_roster.newcomer.test(slot)) {
                    _forced.push_back(body);
                    _roster.newcomer.set(slot, false);
                }
                if (body->getUserIndex2() == kDeferred) {
                    _roster.markIdle(i);
                    return;
                }
                if (!noteAll) _roster.noteStart(*body);
                body->saveKinematicState(timeStep);
                return;
            }
            _forced.push_back(body);
            if (!noteAll) _roster.noteStart(*body);
            if (state != ISLAND_SLEEPING && body->isKinematicObject() && body->getUserIndex2() != kDeferred)
                body->saveKinematicState(timeStep);
            const bool still = body->isStaticOrKinematicObject();
            anySimulated = anySimulated || !still;
            if (!still || state != DISABLE_DEACTIVATION) _moving.push_back(body);
        });
        _anySimulated = anySimulated;
        _stepSimulated = anySimulated;
        _movingKnown = true;
    }
    // Bullet sorts all joints by island at every step and, for each island it solves, walks the
    // whole sorted list for that island's joints. Most of ours join two bodies no force moves
    // (an animated character's bones): they are in no island and never solved. This pass gives
    // the solver the very same groups in the same order, but sorts only while some joint is in
    // an island, sorts again only when the islands change, and finds an island's joints by
    // a binary search among those in one.
    void solveConstraints(btContactSolverInfo& solverInfo) override {
        if (!_shortcuts || !m_islandManager->getSplitIslands()) {
            _stepSolvedJoints = true;
            btDiscreteDynamicsWorld::solveConstraints(solverInfo);
            return;
        }
        if (_movingKnown && !_anySimulated) {
            // No body is in an island, so no joint is.
            _islands.joints.clear();
            _islands.islands.clear();
            _orderKnown = false;
        } else {
            sortJoints();
        }
        _islands.solver = m_constraintSolver;
        _islands.info = &solverInfo;
        _islands.drawer = getDebugDrawer();
        _islands.dispatcher = m_dispatcher1;
        m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
        m_islandManager->buildAndProcessIslands(m_dispatcher1, this, &_islands);
        _islands.solveBatch();
        m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
        _stepSolvedJoints = !_islands.joints.empty();
    }
    void setShortcuts(bool on) { _shortcuts = on; }
    // Until a step tells otherwise, it may have done anything.
    void beginStep() {
        _stepSimulated = _stepSolvedJoints = true;
        _roster.starts.clear();
        _roster.startsSorted = true;
    }
    bool stepSimulated() const { return _stepSimulated; }
    bool stepSolvedJoints() const { return _stepSolvedJoints; }
    void addCollisionObject(btCollisionObject* object, int group, int mask) override {
        _islandsIdle = false;
        if (!btRigidBody::upcast(object) && !object->isStaticOrKinematicObject()) _plainLoose = true;
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    }
    void addRigidBody(btRigidBody* body) override {
        _islandsIdle = false;
        btDiscreteDynamicsWorld::addRigidBody(body);
        followAdding();
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        _islandsIdle = false;
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        followAdding();
    }
    void removeRigidBody(btRigidBody* body) override {
        if (_closing) return btDiscreteDynamicsWorld::removeRigidBody(body);
        const int count = m_nonStaticRigidBodies.size();
        const int at = m_nonStaticRigidBodies.findLinearSearch(body);
        btRigidBody* const last = count ? m_nonStaticRigidBodies[count - 1] : nullptr;
        btDiscreteDynamicsWorld::removeRigidBody(body);
        if (at >= count) return;
        const bool asExpected = _roster.size() == count && m_nonStaticRigidBodies.size() == count - 1 &&
                                (at == count - 1 || m_nonStaticRigidBodies[at] == last);
        if (asExpected) {
            _roster.removeAt(at);
            return;
        }
        if (at < _roster.size() && _roster.owners[static_cast<size_t>(at)]) {
            _roster.owners[static_cast<size_t>(at)]->rosterSlot = -1;
            _roster.owners[static_cast<size_t>(at)] = nullptr;
        }
        _roster.rebuild(m_nonStaticRigidBodies);
    }
    // Ties a body just added to its proxy, so that fresh() can tell the step about it.
    void enrol(btRigidBody& body, BodyProxy& proxy) {
        const int last = m_nonStaticRigidBodies.size() - 1;
        if (last < 0 || m_nonStaticRigidBodies[last] != &body || _roster.size() != last + 1) return;
        _roster.owners[static_cast<size_t>(last)] = &proxy;
        proxy.roster = &_roster;
        proxy.rosterSlot = last;
    }
    StepRoster& roster() { return _roster; }
    // The world is being emptied before it goes: what owned the bodies may be gone already
    // (only their Bullet objects must still be there), so no proxy is written to any more.
    void close() { _closing = true; }

    void internalSingleStepSimulation(btScalar timeStep) override {
        // A tick callback may add or remove bodies in the middle of the step.
        if (m_internalTickCallback || m_internalPreTickCallback) _movingKnown = false, _stepSimulated = true;
        btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
    }
    // Bodies join islands through contacts and joints between two simulated bodies; with none
    // in the world there is nothing to join.
    //
    // The pass also marks every object as in no island yet, then every object that cannot be
    // in one as in none (its island number, solver number and time of impact). While no object
    // is simulated, one pass leaves those marks on all of them and nothing else writes them (the
    // solver and continuous collision only touch what is simulated), so the next pass would
    // change nothing until an object comes in or one is simulated.
    void calculateSimulationIslands() override {
        if (!_movingKnown) {
            _islandsIdle = false;
            return btDiscreteDynamicsWorld::calculateSimulationIslands();
        }
        if (_islandsIdle && !_anyLoose) return;
        _islandsIdle = !_anyLoose;
        m_islandManager->updateActivationState(this, m_dispatcher1);
        if (_anySimulated) {
            btUnionFind& islands = m_islandManager->getUnionFind();
            for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
                const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
                const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
                if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject())
                    islands.unite(a->getIslandTag(), b->getIslandTag());
            }
            for (int i = 0; i < m_constraints.size(); ++i) {
                const btTypedConstraint* c = m_constraints[i];
                if (!c->isEnabled()) continue;
                const btRigidBody* a = &c->getRigidBodyA();
                const btRigidBody* b = &c->getRigidBodyB();
                if (!a->isStaticOrKinematicObject() && !b->isStaticOrKinematicObject())
                    islands.unite(a->getIslandTag(), b->getIslandTag());
            }
        }
        m_islandManager->storeIslandActivationState(this);
    }
    void predictUnconstraintMotion(btScalar timeStep) override {
        if (!_movingKnown) return btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
        for (btRigidBody* body : _moving)
            if (!body->isStaticOrKinematicObject()) {
                body->applyDamping(timeStep);
                body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
            }
    }
    void createPredictiveContacts(btScalar timeStep) override {
        if (!_movingKnown) return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        releasePredictiveContacts();
        if (!_moving.empty()) createPredictiveContactsInternal(_moving.data(), static_cast<int>(_moving.size()), timeStep);
    }
    void integrateTransforms(btScalar timeStep) override {
        if (!_movingKnown || m_applySpeculativeContactRestitution)
            return btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        if (!_moving.empty()) integrateTransformsInternal(_moving.data(), static_cast<int>(_moving.size()), timeStep);
    }
    void updateActivationState(btScalar timeStep) override {
        if (!_movingKnown) return btDiscreteDynamicsWorld::updateActivationState(timeStep);
        for (btRigidBody* body : _moving) {
            body->updateDeactivation(timeStep);
            if (body->wantsSleeping()) {
                if (body->isStaticOrKinematicObject()) {
                    body->setActivationState(ISLAND_SLEEPING);
                } else {
                    if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
                    if (body->getActivationState() == ISLAND_SLEEPING) {
                        body->setAngularVelocity(btVector3(0, 0, 0));
                        body->setLinearVelocity(btVector3(0, 0, 0));
                    }
                }
            } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
                body->setActivationState(ACTIVE_TAG);
            }
        }
    }
    // Bullet's own loops call out for every body, to find nothing to do for most.
    void applyGravity() override {
        if (!_movingKnown) return btDiscreteDynamicsWorld::applyGravity();
        for (btRigidBody* body : _moving)
            if (body->isActive() && !body->isStaticOrKinematicObject()) body->applyGravity();
    }
    // After the step, Bullet clears the forces of every body that is not static. Forces are
    // only ever put on a simulated body (gravity, or a component's push; ours refuse kinematic
    // ones), and an animated bone had its cleared at the first step after it came into the
    // world, so only the other bodies and such newcomers can hold any.
    void clearForces() override {
        const bool known = _forcedKnown && _shortcuts && !m_internalTickCallback && !m_internalPreTickCallback;
        _forcedKnown = false;
        if (!known) return btDiscreteDynamicsWorld::clearForces();
        for (btRigidBody* body : _forced) body->clearForces();
    }
    // The last thing a step does before clearing the forces.
    void synchronizeMotionStates() override {
        const bool known = _movingKnown && !m_synchronizeAllMotionStates;
        _movingKnown = false;
        if (!known) return btDiscreteDynamicsWorld::synchronizeMotionStates();
        for (btRigidBody* body : _moving)
            if (body->isActive() && body->getMotionState() && !body->isStaticOrKinematicObject())
                synchronizeSingleMotionState(body);
    }

private:
    // A body Bullet lists as not static takes the next slot, busy.
    void followAdding() {
        while (_roster.size() < m_nonStaticRigidBodies.size()) _roster.append();
    }
    void sortJoints() {
        const int n = m_constraints.size();
        bool same = _orderKnown && static_cast<int>(_keys.size()) == n;
        bool anyIsland = false;
        _keys.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int island = islandOf(*m_constraints[i]);
            same = same && _keys[static_cast<size_t>(i)] == island;
            _keys[static_cast<size_t>(i)] = island;
            anyIsland = anyIsland || island >= 0;
        }
        _islands.joints.clear();
        _islands.islands.clear();
        if (!anyIsland) {
            _orderKnown = false;
            return;
        }
        if (!same) {
            // The order depends on the islands alone: it holds for as long as they do.
            _order.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) _order[static_cast<size_t>(i)] = {_keys[static_cast<size_t>(i)], i};
            if (n > 1) sortLikeBullet(_order.data(), 0, n - 1);
            _orderKnown = true;
        }
        const auto first = std::partition_point(_order.begin(), _order.end(), [](const KeyedJoint& k) { return k.island < 0; });
        for (auto k = first; k != _order.end(); ++k) {
            _islands.joints.push_back(m_constraints[k->index]);
            _islands.islands.push_back(k->island);
        }
    }

    bool _shortcuts = true;
    std::vector<btRigidBody*> _moving;  // the step's bodies with something to do, while it runs
    std::vector<btRigidBody*> _forced;  // the step's bodies that may hold a force (see clearForces)
    bool _forcedKnown = false;          // from the step's first pass until the forces are cleared
    bool _movingKnown = false;
    bool _anySimulated = false;  // whether some body on that list is simulated
    bool _anyLoose = false;      // whether some object of the step is neither static nor kinematic
    bool _plainLoose = false;    // whether such an object that is no rigid body ever came in
    std::vector<btCollisionObject*> _loose;  // the step's simulated bodies in the world's order
    bool _islandsIdle = false;   // the last island pass found nothing simulated, and nothing came in since
    bool _stepSimulated = true, _stepSolvedJoints = true;  // see BulletWorld::lastStepSimulated
    IslandSolver _islands;
    std::vector<int> _keys;          // each joint's island at the last step, in the world's order
    std::vector<KeyedJoint> _order;  // those sorted as Bullet sorts them
    bool _orderKnown = false;        // whether _order is the sort of _keys
    StepRoster _roster;
    bool _closing = false;
};

// The bounds Bullet gives an object of the shape at `pose` (its box grown by the contact margin).
void boundsAt(const btCollisionShape& shape, const btTransform& pose, btVector3& lo, btVector3& hi) {
    shape.getAabb(pose, lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= margin;
    hi += margin;
}

void boundsAt(const btCollisionObject& o, const btTransform& pose, btVector3& lo, btVector3& hi) {
    boundsAt(*o.getCollisionShape(), pose, lo, hi);
}

btVector3 vec(const btScalar (&v)[3]) { return btVector3(v[0], v[1], v[2]); }
void put(btScalar (&to)[3], const btVector3& v) { to[0] = v.x(), to[1] = v.y(), to[2] = v.z(); }

// Our world's dispatcher; the step in progress lists its quick trigger touches through it.
struct Dispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    std::vector<BulletWorld::Touch>* touches = nullptr;  // null outside a step
};

// A trigger pair of two plain spheres, a sphere and a capsule or a sphere and a box, answered
// by the distance between the surfaces as Bullet's own tests for these shapes measure it
// (sphere and sphere: the centres' distance against the radii; sphere and capsule: as
// TriggerSphereCapsule; sphere and box: exactly, where Bullet's convex test comes within its
// tolerance): touching when it is 0 or less. False when the pair is of other shapes.
bool quickTrigger(const btCollisionObject& a, const btCollisionObject& b, bool& touching) {
    const btCollisionShape* sa = a.getCollisionShape();
    const btCollisionShape* sb = b.getCollisionShape();
    const int ta = sa->getShapeType(), tb = sb->getShapeType();
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) {
        const btVector3 diff = a.getWorldTransform().getOrigin() - b.getWorldTransform().getOrigin();
        const btScalar len = diff.length();
        const btScalar r0 = static_cast<const btSphereShape*>(sa)->getRadius();
        const btScalar r1 = static_cast<const btSphereShape*>(sb)->getRadius();
        touching = len - (r0 + r1) <= btScalar(0);
        return true;
    }
    const btCollisionObject* so = nullptr;
    const btCollisionObject* bo = nullptr;
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE) so = &a, bo = &b;
    else if (ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) so = &b, bo = &a;
    if (so) {
        // Bullet's box is its inner box grown by the margin all round (rounded edges); the
        // convex test measures from the sphere's centre to that inner box, less the margin.
        const auto* box = static_cast<const btBoxShape*>(bo->getCollisionShape());
        const btVector3 local = bo->getWorldTransform().invXform(so->getWorldTransform().getOrigin());
        const btVector3 inner = box->getHalfExtentsWithoutMargin();
        const btVector3 nearest(btClamped(local.x(), -inner.x(), inner.x()), btClamped(local.y(), -inner.y(), inner.y()),
                                btClamped(local.z(), -inner.z(), inner.z()));
        const btScalar radius = static_cast<const btSphereShape*>(so->getCollisionShape())->getRadius();
        touching = (local - nearest).length() - box->getMargin() - radius <= btScalar(0);
        return true;
    }
    const btCollisionObject* co = nullptr;
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == CAPSULE_SHAPE_PROXYTYPE) so = &a, co = &b;
    else if (ta == CAPSULE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) so = &b, co = &a;
    else return false;
    const auto* sphere = static_cast<const btSphereShape*>(so->getCollisionShape());
    const auto* capsule = static_cast<const btCapsuleShape*>(co->getCollisionShape());
    const btTransform& cx = co->getWorldTransform();
    const btVector3 p = so->getWorldTransform().getOrigin();
    const btVector3 axis = cx.getBasis().getColumn(capsule->getUpAxis());
    const btScalar half = capsule->getHalfHeight();
    const btScalar t = btClamped((p - cx.getOrigin()).dot(axis), -half, half);
    const btVector3 q = cx.getOrigin() + axis * t;
    const btScalar length = (p - q).length();
    touching = length - sphere->getRadius() - capsule->getRadius() <= btScalar(0);
    return true;
}

// Bullet keeps contact points from step to step and drops one only once it has moved away
// along its normal or sideways; a point made as something entered a trigger and then carried
// straight on through it keeps reading "inside" as long as the pair lasts. Triggers need no
// such memory: their contacts are worked out afresh every step, and not at all while the two
// boxes are apart (the broadphase keeps pairs a little longer than that).
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (a->getUserIndex2() == kDeferred) BulletWorld::fresh(*a);
    if (b->getUserIndex2() == kDeferred) BulletWorld::fresh(*b);
    const bool solidPair = a->hasContactResponse() && b->hasContactResponse();
    // Two solids that no force moves (a zombie's animated bones against each other and its
    // capsule) neither push each other nor report a collision: their contact points would be
    // worked out for nothing.
    const bool pushes = !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
    if (solidPair && pushes) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (pair.m_algorithm) {
        thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    if (solidPair) return;
    if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax, pair.m_pProxy1->m_aabbMin,
                              pair.m_pProxy1->m_aabbMax))
        return;
    // Most trigger pairs (sensor spheres around capsules) need no contact manifold at all.
    std::vector<BulletWorld::Touch>* touches = static_cast<Dispatcher&>(dispatcher).touches;
    if (touches && !pair.m_algorithm) {
        const BodyProxy* pa = BodyProxy::of(a);
        const BodyProxy* pb = BodyProxy::of(b);
        bool touching = false;
        if (pa && pb && pa->parts.size() == 1 && pb->parts.size() == 1 && quickTrigger(*a, *b, touching)) {
            if (touching && dispatcher.needsCollision(a, b)) touches->push_back({pa->parts[0], pb->parts[0]});
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

// Bullet's bodies, shapes and joints are made in the same order as the bones they belong to:
// let them lie together like the bones' components do. Set when the library is loaded, before
// anything of Bullet's is made here; what was made before is freed by the heap still.
namespace {
[[maybe_unused]] const bool g_bulletPooled = (btAlignedAllocSetCustom(&ObjectPool::allocateBlock, &ObjectPool::releaseBlock), true);
}  // namespace

BulletWorld::BulletWorld()
    : _config(std::make_unique<btDefaultCollisionConfiguration>()),
      _dispatcher(std::make_unique<Dispatcher>(_config.get())),
      _broadphase(std::make_unique<LayerBroadphase>()),
      _solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      _world(std::make_unique<DynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _config.get())) {
    _world->setGravity(btVector3(0, -9.81f, 0));
    _world->getPairCache()->setOverlapFilterCallback(&_pairFilter);
    _broadphase->setLookHook(&BulletWorld::fresh);
    _dispatcher->setNearCallback(nearCallback);
    auto sphereCapsule = std::make_unique<TriggerSphereCapsule::CreateFunc>();
    auto capsuleSphere = std::make_unique<TriggerSphereCapsule::CreateFunc>();
    sphereCapsule->solid = _config->getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE);
    capsuleSphere->solid = _config->getCollisionAlgorithmCreateFunc(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE);
    capsuleSphere->m_swapped = true;
    _dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, sphereCapsule.get());
    _dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, capsuleSphere.get());
    _sphereCapsule = std::move(sphereCapsule);
    _capsuleSphere = std::move(capsuleSphere);
    // Bounds of things that do not move are refreshed when they are moved, not every step.
    _world->setForceUpdateAllAabbs(false);
}

BulletWorld::~BulletWorld() {
    // Bullet crashes when the world goes first; take everything out of it.
    static_cast<DynamicsWorld&>(*_world).close();
    for (int i = _world->getNumConstraints() - 1; i >= 0; --i) _world->removeConstraint(_world->getConstraint(i));
    auto& objects = _world->getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) _world->removeCollisionObject(objects[i]);
}

void BulletWorld::step(float seconds) {
    _touches.clear();
    static_cast<DynamicsWorld&>(*_world).beginStep();
    auto& dispatcher = static_cast<Dispatcher&>(*_dispatcher);
    dispatcher.touches = &_touches;
    // Exactly one internal step: the force clearing after it knows only that step's bodies.
    _world->stepSimulation(seconds, 0, seconds);
    dispatcher.touches = nullptr;
    g_kinematicStep = 0;
}

void BulletWorld::setStepShortcuts(bool on) { static_cast<DynamicsWorld&>(*_world).setShortcuts(on); }

bool BulletWorld::lastStepSimulated() const { return static_cast<const DynamicsWorld&>(*_world).stepSimulated(); }

btVector3 BulletWorld::velocityAtStepStart(const btRigidBody& body) const {
    // Only what the step came to can have changed; anything else is as it was.
    const StepRoster::Start* start = static_cast<DynamicsWorld&>(*_world).roster().startOf(body);
    return start ? start->velocity : body.getLinearVelocity();
}

bool BulletWorld::lastStepSolvedJoints() const {
    return static_cast<const DynamicsWorld&>(*_world).stepSolvedJoints();
}

void BulletWorld::add(BodyProxy& proxy) {
    proxy.collidesWith = _layers.rowsOf(proxy.layerBits);
    proxy.object->setUserPointer(&proxy);
    // The broadphase proxy carries the layers and the layers they collide with, so the pair
    // filter can refuse most pairs without looking further.
    const int group = static_cast<int>(proxy.layerBits);
    const int mask = static_cast<int>(proxy.collidesWith);
    proxy.object->setUserIndex2(0);
    proxy.deferred = false;
    proxy.roster = nullptr;
    proxy.rosterSlot = -1;
    if (auto* body = btRigidBody::upcast(proxy.object)) {
        _world->addRigidBody(body, group, mask);
        static_cast<DynamicsWorld&>(*_world).enrol(*body, proxy);
    } else {
        _world->addCollisionObject(proxy.object, group, mask);
    }
    proxy.handle = proxy.object->getBroadphaseHandle();
    proxy.shape = proxy.object->getCollisionShape();
    proxy.still = proxy.object->isStaticOrKinematicObject();
    proxy.fixed = proxy.object->isStaticObject();
    noteBounds(proxy);
    readFatBox(proxy);
}

void BulletWorld::noteBounds(BodyProxy& proxy) {
    btVector3 lo, hi;
    boundsAt(*proxy.object, btTransform::getIdentity(), lo, hi);
    const btVector3 centre = (lo + hi) * btScalar(0.5), half = (hi - lo) * btScalar(0.5);
    // Carried into the frame of what code moves: the box around the turned box.
    const btTransform& f = proxy.frame ? *proxy.frame : btTransform::getIdentity();
    const btMatrix3x3& b = f.getBasis();
    const btVector3 reachCentre = f(centre);
    const btVector3 reachHalf(b[0].absolute().dot(half), b[1].absolute().dot(half), b[2].absolute().dot(half));
    put(proxy.reachCentre, reachCentre);
    put(proxy.reachHalf, reachHalf);
    proxy.turnReach = 2 * (reachCentre.length() + reachHalf.length());
    proxy.anchored = false;
}

void BulletWorld::readFatBox(BodyProxy& proxy) {
    const btBroadphaseProxy* handle = proxy.handle;
    proxy.fatKnown = handle != nullptr;
    proxy.anchored = false;
    if (!handle) return;
    btVector3 lo, hi;
    _broadphase->leafBox(handle, lo, hi);
    put(proxy.fatMin, lo);
    put(proxy.fatMax, hi);
}

namespace {

// Whether the bounds of an object at the pose (position, rotation) surely lie inside its
// broadphase box. A shape's box at any pose lies within its own-frame box turned by the pose
// (a turned box's extent along an axis is the dot product of the absolute rotation row with
// the half sizes), which is what this computes; the slack covers rounding (here and in
// Bullet's own turning of the quaternion), so a yes is always right.
btScalar largestMagnitude(const btVector3& v) { return btMax(btFabs(v.x()), btMax(btFabs(v.y()), btFabs(v.z()))); }

// Notes a pose whose bounds lie in the box (lo, hi), itself inside the broadphase box; `far` is
// about the largest coordinate involved, for the rounding of later tests.
void anchor(BodyProxy& p, const btVector3& position, const btQuaternion& rotation, const btVector3& lo,
            const btVector3& hi, btScalar far) {
    const btScalar slack = btScalar(1e-3) + far * btScalar(1e-5);
    p.anchorPosition = position;
    p.anchorRotation = rotation;
    p.roomBelow = lo - vec(p.fatMin) - btVector3(slack, slack, slack);
    p.roomAbove = vec(p.fatMax) - hi - btVector3(slack, slack, slack);
    p.anchored = true;
}

bool fatBoxCovers(BodyProxy& p, const btVector3& position, const btQuaternion& rotation) {
#if defined(__SSE2__)
    // The rotation's columns, as Bullet's matrix of a quaternion has them: q times (2 / |q|^2)
    // gives u, and each entry is (1 or 0) plus or minus two products of q's and u's lanes.
    const __m128 q = _mm_setr_ps(rotation.x(), rotation.y(), rotation.z(), rotation.w());
    const __m128 sq = _mm_mul_ps(q, q);
    const __m128 pairs = _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 d = _mm_add_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128 u = _mm_mul_ps(q, _mm_div_ps(_mm_set1_ps(2.0f), d));
    const auto column = [&](__m128 unit, __m128 qa, __m128 ua, __m128 signA, __m128 qb, __m128 ub, __m128 signB) {
        return _mm_add_ps(_mm_add_ps(unit, _mm_xor_ps(_mm_mul_ps(qa, ua), signA)), _mm_xor_ps(_mm_mul_ps(qb, ub), signB));
    };
    const auto sign = [](bool x, bool y, bool z) {
        return _mm_castsi128_ps(_mm_setr_epi32(x ? int(0x80000000) : 0, y ? int(0x80000000) : 0, z ? int(0x80000000) : 0, 0));
    };
#define ZZ_LANES(v, a, b, c) _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, c, b, a))
    // (1 - (yy + zz), xy + wz, xz - wy), (xy - wz, 1 - (xx + zz), yz + wx), (xz + wy, yz - wx, 1 - (xx + yy))
    const __m128 c0 = column(_mm_setr_ps(1, 0, 0, 0), ZZ_LANES(q, 1, 0, 0), ZZ_LANES(u, 1, 1, 2), sign(true, false, false),
                             ZZ_LANES(q, 2, 3, 3), ZZ_LANES(u, 2, 2, 1), sign(true, false, true));
    const __m128 c1 = column(_mm_setr_ps(0, 1, 0, 0), ZZ_LANES(q, 0, 0, 1), ZZ_LANES(u, 1, 0, 2), sign(false, true, false),
                             ZZ_LANES(q, 3, 2, 3), ZZ_LANES(u, 2, 2, 0), sign(true, true, false));
    const __m128 c2 = column(_mm_setr_ps(0, 0, 1, 0), ZZ_LANES(q, 0, 1, 0), ZZ_LANES(u, 2, 2, 0), sign(false, false, true),
                             ZZ_LANES(q, 3, 3, 1), ZZ_LANES(u, 1, 0, 1), sign(false, true, true));
#undef ZZ_LANES
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const btVector3 rc = vec(p.reachCentre);
    const btVector3 rh = vec(p.reachHalf);
    const __m128 centre = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(rc.x())), _mm_mul_ps(c1, _mm_set1_ps(rc.y()))),
                   _mm_mul_ps(c2, _mm_set1_ps(rc.z()))),
        _mm_setr_ps(position.x(), position.y(), position.z(), 0));
    const __m128 extent = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(c0, absMask), _mm_set1_ps(rh.x())),
                                                _mm_mul_ps(_mm_and_ps(c1, absMask), _mm_set1_ps(rh.y()))),
                                     _mm_mul_ps(_mm_and_ps(c2, absMask), _mm_set1_ps(rh.z())));
    const __m128 keep3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 far = _mm_and_ps(_mm_add_ps(_mm_and_ps(centre, absMask), extent), keep3);
    const __m128 far2 = _mm_max_ps(far, _mm_shuffle_ps(far, far, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 farthest = _mm_max_ps(far2, _mm_shuffle_ps(far2, far2, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128 grow = _mm_add_ps(extent, _mm_add_ps(_mm_set1_ps(1e-3f), _mm_mul_ps(farthest, _mm_set1_ps(1e-5f))));
    const __m128 lo = _mm_sub_ps(centre, grow), hi = _mm_add_ps(centre, grow);
    const __m128 fatMin = _mm_setr_ps(p.fatMin[0], p.fatMin[1], p.fatMin[2], 0);
    const __m128 fatMax = _mm_setr_ps(p.fatMax[0], p.fatMax[1], p.fatMax[2], 0);
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(lo, fatMin), _mm_cmple_ps(hi, fatMax));
    if ((_mm_movemask_ps(inside) & 7) != 7) return false;
    // The box just found lies inside: it anchors the next moves.
    alignas(16) float box[8];
    _mm_store_ps(box, lo);
    _mm_store_ps(box + 4, hi);
    anchor(p, position, rotation, btVector3(box[0], box[1], box[2]), btVector3(box[4], box[5], box[6]),
           _mm_cvtss_f32(farthest));
    return true;
#else
    const btMatrix3x3 basis(rotation);
    const btVector3 reachHalf = vec(p.reachHalf);
    const btVector3 centre = basis * vec(p.reachCentre) + position;
    const btVector3 extent(basis[0].absolute().dot(reachHalf), basis[1].absolute().dot(reachHalf),
                           basis[2].absolute().dot(reachHalf));
    const btVector3 far = centre.absolute() + extent;
    const btScalar slack = btScalar(1e-3) + btMax(far.x(), btMax(far.y(), far.z())) * btScalar(1e-5);
    const btVector3 grow = extent + btVector3(slack, slack, slack);
    const btVector3 lo = centre - grow, hi = centre + grow;
    const bool inside = lo.x() >= p.fatMin[0] && lo.y() >= p.fatMin[1] && lo.z() >= p.fatMin[2] &&
                        hi.x() <= p.fatMax[0] && hi.y() <= p.fatMax[1] && hi.z() <= p.fatMax[2];
    if (!inside) return false;
    anchor(p, position, rotation, lo, hi, btMax(far.x(), btMax(far.y(), far.z())));
    return true;
#endif
}

// Where the object goes when what code moves is at (position, basis of the rotation): the
// pose times the object's frame, with the very operations of btTransform's product.
void poseIn(const BodyProxy& p, const btVector3& position, const btMatrix3x3& basis, btTransform& out) {
    if (!p.frame) {
        out.setBasis(basis);
        out.setOrigin(position);
        return;
    }
    const btTransform& f = *p.frame;
    const btMatrix3x3& b = f.getBasis();
#if defined(__SSE2__)
    // Row i of basis * b is (basis[i].x * b[0] + basis[i].y * b[1]) + basis[i].z * b[2].
    const __m128 keep3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 b0 = _mm_loadu_ps(b[0].m_floats), b1 = _mm_loadu_ps(b[1].m_floats), b2 = _mm_loadu_ps(b[2].m_floats);
    btMatrix3x3& m = out.getBasis();
    for (int i = 0; i < 3; ++i) {
        const btVector3& r = basis[i];
        const __m128 row = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, _mm_set1_ps(r.x())), _mm_mul_ps(b1, _mm_set1_ps(r.y()))),
                                      _mm_mul_ps(b2, _mm_set1_ps(r.z())));
        _mm_storeu_ps(m[i].m_floats, _mm_and_ps(row, keep3));
    }
#else
    out.setBasis(basis * b);
#endif
    const btVector3& o = f.getOrigin();
    out.setOrigin(btVector3(o.x() * basis[0].x() + o.y() * basis[0].y() + o.z() * basis[0].z() + position.x(),
                            o.x() * basis[1].x() + o.y() * basis[1].y() + o.z() * basis[1].z() + position.y(),
                            o.x() * basis[2].x() + o.y() * basis[2].y() + o.z() * basis[2].z() + position.z()));
}

// Puts an object where what code moves is at (position, rotation), from where it will be
// interpolated too, as setWorldTransform and setInterpolationWorldTransform would; those also
// count a revision, on a line of the object's own that nothing of ours or of the step reads.
void putAt(btCollisionObject& o, const BodyProxy& p, const btVector3& position, const btQuaternion& rotation) {
    btTransform& world = o.getWorldTransform();
    poseIn(p, position, btMatrix3x3(rotation), world);
    o.getInterpolationWorldTransform() = world;
}

// An object that no force moves, put where its new bounds lie inside its broadphase leaf's
// box: all that Bullet's update would do is note the bounds on the proxy (the tree keeps
// the leaf as it is), so that is done here, without the round through Bullet. False when
// Bullet must look (the bounds leave the box, or Bullet would refuse them).
bool noteBoundsInLeaf(BodyProxy& proxy, const btCollisionObject& o) {
    btBroadphaseProxy* handle = proxy.handle;
    if (!proxy.fatKnown || !handle || !proxy.still) return false;
    btVector3 lo, hi;
    boundsAt(*proxy.shape, o.getWorldTransform(), lo, hi);
    if (!proxy.fixed && !((hi - lo).length2() < btScalar(1e12))) return false;
    const bool inside = proxy.fatMin[0] <= lo.x() && proxy.fatMin[1] <= lo.y() && proxy.fatMin[2] <= lo.z() &&
                        proxy.fatMax[0] >= hi.x() && proxy.fatMax[1] >= hi.y() && proxy.fatMax[2] >= hi.z();
    if (!inside) return false;
    handle->m_aabbMin = lo;
    handle->m_aabbMax = hi;
    return true;
}

// Anchors the pose an object was just placed at, by the bounds its proxy notes.
void anchorAtBounds(BodyProxy& p, const btVector3& position, const btQuaternion& rotation) {
    const btBroadphaseProxy* handle = p.handle;
    anchor(p, position, rotation, handle->m_aabbMin, handle->m_aabbMax,
           btMax(largestMagnitude(handle->m_aabbMin), largestMagnitude(handle->m_aabbMax)));
}

}  // namespace

void BulletWorld::placeOrWait(BodyProxy& proxy, const btVector3& position, const btQuaternion& rotation,
                              bool mayDefer) {
    if (mayDefer && _deferPlacing && proxy.fatKnown && fatBoxCovers(proxy, position, rotation)) {
        // Placing it would only give its proxy a new exact box inside the tree's: fresh() does that.
        proxy.wait(position, rotation);
        return;
    }
    btCollisionObject& o = *proxy.object;
    // The broadphase grows a moving box ahead along its last move, measured from the box of
    // the last placing: give it that box first.
    if (proxy.deferred) fresh(o);
    putAt(o, proxy, position, rotation);
    // The step refreshes only the bounds of what it simulates (see DynamicsWorld).
    if (!noteBoundsInLeaf(proxy, o)) {
        _world->updateSingleAabb(&o);
        readFatBox(proxy);
    }
    if (mayDefer && proxy.fatKnown) anchorAtBounds(proxy, position, rotation);
}

void BulletWorld::fresh(const btCollisionObject& object) {
    if (object.getUserIndex2() != kDeferred) return;
    // A deferred object is ours and in the world; its new place is as good as made already.
    auto& o = const_cast<btCollisionObject&>(object);
    BodyProxy& p = *static_cast<BodyProxy*>(o.getUserPointer());
    o.setUserIndex2(0);
    p.deferred = false;
    if (p.rosterSlot >= 0) p.roster->markBusy(p.rosterSlot);
    putAt(o, p, p.pendingPosition, p.pendingRotation);
    btBroadphaseProxy* handle = o.getBroadphaseHandle();
    if (handle) boundsAt(o, o.getWorldTransform(), handle->m_aabbMin, handle->m_aabbMax);
    if (g_kinematicStep != 0) {
        btRigidBody* body = btRigidBody::upcast(&o);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) {
            if (p.rosterSlot >= 0) p.roster->noteStart(*body);
            body->saveKinematicState(g_kinematicStep);
        }
    }
}

void BulletWorld::remove(BodyProxy& proxy) {
    fresh(*proxy.object);
    proxy.fatKnown = false;
    proxy.handle = nullptr;
    if (auto* body = btRigidBody::upcast(proxy.object))
        _world->removeRigidBody(body);
    else
        _world->removeCollisionObject(proxy.object);
}

bool BulletWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    // Two things that never move cannot start touching; level triggers stay quiet at load.
    // (Only colliders that never move are static objects in Bullet.)
    const bool staticA = oa->isStaticObject(), staticB = ob->isStaticObject();
    if (staticA && staticB) return false;
    // Two solids that no force moves (animated bones against each other, a zombie's capsule,
    // the walls) neither push each other nor report a collision, so their pair is not kept at
    // all: a ragdoll's bones would otherwise fill the cache with pairs walked every step for
    // nothing. A body that starts being simulated goes into the broadphase again and so finds
    // its pairs at once.
    if (oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject() && oa->hasContactResponse() &&
        ob->hasContactResponse())
        return false;
    if (staticA || staticB) return true;
    const BodyProxy* pa = BodyProxy::of(oa);
    const BodyProxy* pb = BodyProxy::of(ob);
    return pa && pb && (!pa->rigidbody || pa->rigidbody != pb->rigidbody);
}

bool BulletWorld::accepts(const BodyProxy& body, const QueryFilter& f) {
    if (f.staticOnly && body.moving) return false;
    return (body.layerBits & f.mask) != 0 && (f.triggers || !body.trigger);
}

bool BulletWorld::accepts(const ShapePart& part, const QueryFilter& f) {
    if ((part.layerBit & f.mask) == 0 || (!f.triggers && part.trigger)) return false;
    return !f.ignorePart || !f.ignorePart(part, f.ignoreContext);
}

bool BulletWorld::contains(const ShapePart& part, const btCollisionObject& object, const btVector3& worldPoint) {
    if (!part.shape) return false;
    const btTransform frame = object.getWorldTransform() * part.local;
    return shapeContainsPoint(*part.shape, frame.invXform(worldPoint));
}

bool BulletWorld::rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RawHit& out) const {
    if (from == to) return false;
    ClosestRay cb(f, from, to);
    LayerBroadphase::ScopeGuard scope(*_broadphase, scopeOf(f));
    RayWalk walk(from, to, cb, f.ignoreContaining);
    _broadphase->rayTest(from, to, walk);
    if (!cb.hit.part) return false;
    out = cb.hit;
    return true;
}

void BulletWorld::rayAll(const btVector3& from, const btVector3& to, const QueryFilter& f,
                         std::vector<RawHit>& out) const {
    out.clear();
    if (from == to) return;
    AllRay cb(f, from, to, out);
    LayerBroadphase::ScopeGuard scope(*_broadphase, scopeOf(f));
    RayWalk walk(from, to, cb, f.ignoreContaining);
    _broadphase->rayTest(from, to, walk);
    std::sort(out.begin(), out.end(), [](const RawHit& a, const RawHit& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.part->order < b.part->order;
    });
}

bool BulletWorld::rayFirst(const btVector3& from, const btVector3& to, const QueryFilter& f, RawHit& out) const {
    if (from == to) return false;
    FirstRay cb(f, from, to);
    LayerBroadphase::ScopeGuard scope(*_broadphase, scopeOf(f));
    RayWalk walk(from, to, cb, f.ignoreContaining);
    walk.lowerReach = true;
    _broadphase->rayTestNearest(from, walk);
    if (!cb.hit.part) return false;
    out = cb.hit;
    return true;
}

bool BulletWorld::sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                        const QueryFilter& f, RawHit& out) const {
    if ((from.getOrigin() - to.getOrigin()).length2() < 1e-12f) return false;
    ClosestSweep cb(f, from.getOrigin());
    LayerBroadphase::ScopeGuard scope(*_broadphase, scopeOf(f));
    _world->convexSweepTest(&shape, from, to, cb);
    if (!cb.hit.part) return false;
    out = cb.hit;
    return true;
}

void BulletWorld::overlap(btCollisionShape& shape, const btTransform& where, const QueryFilter& f,
                          std::vector<ShapePart*>& out) const {
    out.clear();
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(where);
    ContactCollector cb(f, &probe);
    cb.parts = &out;
    LayerBroadphase::ScopeGuard scope(*_broadphase, scopeOf(f));
    _world->contactTest(&probe, cb);
    std::sort(out.begin(), out.end(), [](const ShapePart* a, const ShapePart* b) { return a->order < b->order; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void BulletWorld::contacts(btCollisionShape& shape, const btTransform& where, const QueryFilter& f,
                           std::vector<RawContact>& out) const {
    out.clear();
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(where);
    ContactCollector cb(f, &probe);
    cb.contacts = &out;
    LayerBroadphase::ScopeGuard scope(*_broadphase, scopeOf(f));
    _world->contactTest(&probe, cb);
}

bool BulletWorld::rayPart(const ShapePart& part, const btCollisionObject& object, const btVector3& from,
                          const btVector3& to, RawHit& out) {
    if (!part.shape) return false;
    QueryFilter f;
    f.triggers = true;
    f.ignoreContaining = false;
    f.mask = ~0u;
    ClosestRay cb(f, from, to);
    cb.only = const_cast<ShapePart*>(&part);
    const btTransform frame = object.getWorldTransform() * part.local;
    btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
    fromT.setOrigin(from);
    toT.setOrigin(to);
    btCollisionObjectWrapper wrap(nullptr, part.shape, &object, frame, -1, -1);
    btCollisionWorld::rayTestSingleInternal(fromT, toT, &wrap, cb);
    if (!cb.hit.part) return false;
    out = cb.hit;
    return true;
}

}  // namespace zz
