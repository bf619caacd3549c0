#pragma once
// The broadphase of our physics world. It keeps one bounding-volume tree per kind of
// collision object, the kind being its filter group and mask (the layers it is on and the
// layers those meet), whether it never moves, whether it is a trigger, and whether it is a
// solid that no force moves (static, kinematic or a character controller). A proxy that moves
// is only tested against the trees whose objects it can pair with, so pairs that the layer
// matrix refuses are never walked: a sensor whose layer meets only the player looks at the
// player's tree and nothing else, however many bodies stand around it. Two trees of things
// that never move are never tested against each other either (such pairs are never
// reported), nor two trees of solids that no force moves (the pair filter refuses those: an
// animated zombie's bones never look at the walls or at each other).
//
// Queries may name the layers they want and whether triggers count (see Scope); the trees
// that cannot contribute are then skipped whole. What is left goes to Bullet's callbacks as
// usual, which still decide object by object.
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionObject;

namespace zz {

class LayerBroadphase final : public btBroadphaseInterface {
public:
    // What the queries run while it is set can use; the default takes everything.
    struct Scope {
        uint32_t mask = ~0u;      // layers (filter group bits) wanted
        bool triggers = true;     // objects without contact response count
        bool staticOnly = false;  // only things that never move
    };
    // Sets a scope for its own lifetime.
    class ScopeGuard {
    public:
        ScopeGuard(LayerBroadphase& b, const Scope& s) : _b(b), _saved(b._scope) { b._scope = s; }
        ~ScopeGuard() { _b._scope = _saved; }
        ScopeGuard(const ScopeGuard&) = delete;
        ScopeGuard& operator=(const ScopeGuard&) = delete;

    private:
        LayerBroadphase& _b;
        Scope _saved;
    };

    LayerBroadphase();
    ~LayerBroadphase() override;
    LayerBroadphase(const LayerBroadphase&) = delete;
    LayerBroadphase& operator=(const LayerBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    // The walk of rayTest for a query that keeps only its nearest hit: nearer boxes first, and
    // the callback's m_lambda_max read again before every box, so a callback that lowers it
    // as hits come in never sees what lies wholly beyond. It hands the callback a subset of
    // what rayTest would, in another order.
    void rayTestNearest(const btVector3& rayFrom, btBroadphaseRayCallback& callback);
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return _pairs.get(); }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return _pairs.get(); }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    int treeCount() const { return static_cast<int>(_buckets.size()); }
    // The grown box a proxy's leaf has in its tree (it changes only when the proxy's box leaves it).
    void leafBox(const btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi) const;
    // Called with every object a query is about to hand to its callback, before the callback
    // reads anything of it.
    using LookHook = void (*)(const btCollisionObject& object);
    void setLookHook(LookHook hook) { _lookHook = hook; }

private:
    struct Proxy;
    struct Bucket;
    Bucket& bucketFor(int group, int mask, bool fixed, bool trigger, bool unpushed);
    void collideLeaf(Proxy& p);
    bool inScope(const Bucket& b) const;

    std::unique_ptr<btHashedOverlappingPairCache> _pairs;
    std::vector<std::unique_ptr<Bucket>> _buckets;
    btAlignedObjectArray<const btDbvtNode*> _rayStack;
    struct NearNode {
        const btDbvtNode* node;
        btScalar entry;  // where the ray enters its box
    };
    std::vector<NearNode> _nearStack;
    Scope _scope;
    LookHook _lookHook = nullptr;
    int _nextId = 1;
    bool _needCleanup = false;
    uint32_t _sweep = 1;  // counts the sweeps of parted pairs (see calculateOverlappingPairs)
};

}  // namespace zz
