#include "engine/physics/LayerBroadphase.h"
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace zz {

namespace {

// How far a moving leaf's box is grown, so that small moves do not touch the tree.
constexpr btScalar kMargin = 0.05f;
// Animated bones swing back and forth by more than that every frame; their leaves get more
// room (they pair only with triggers and with bodies that forces move, which test their
// exact boxes and shapes before anything touches).
constexpr btScalar kUnpushedMargin = 0.2f;
// How many of its last moves a moving leaf's box reaches ahead.
constexpr btScalar kLookAhead = 2.0f;

}  // namespace

struct LayerBroadphase::Proxy : btBroadphaseProxy {
    Proxy(const btVector3& lo, const btVector3& hi, void* user, int group, int mask)
        : btBroadphaseProxy(lo, hi, user, group, mask) {}
    btDbvtNode* leaf = nullptr;
    Bucket* bucket = nullptr;
    uint32_t movedInSweep = 0;  // the last sweep of parted pairs after which its leaf's box changed
};

struct LayerBroadphase::Bucket {
    int group = 0, mask = 0;
    bool fixed = false, trigger = false;
    // Solid and moved by no force (static, kinematic, a character controller): two such
    // objects are never paired (see BulletWorld's pair filter), so their trees need not meet.
    bool unpushed = false;
    btDbvt tree;
    std::vector<Bucket*> partners;  // the buckets whose proxies can pair with ours, ours included
    int insertsSinceBuild = 0;      // leaves put in one by one since the tree was last built whole

    bool meets(const Bucket& o) const {
        return (group & o.mask) != 0 && (o.group & mask) != 0 && !(fixed && o.fixed) && !(unpushed && o.unpushed);
    }
};

LayerBroadphase::LayerBroadphase() : _pairs(std::make_unique<btHashedOverlappingPairCache>()) {}

LayerBroadphase::~LayerBroadphase() = default;

LayerBroadphase::Bucket& LayerBroadphase::bucketFor(int group, int mask, bool fixed, bool trigger, bool unpushed) {
    for (auto& b : _buckets)
        if (b->group == group && b->mask == mask && b->fixed == fixed && b->trigger == trigger && b->unpushed == unpushed)
            return *b;
    auto made = std::make_unique<Bucket>();
    Bucket& b = *made;
    b.group = group;
    b.mask = mask;
    b.fixed = fixed;
    b.trigger = trigger;
    b.unpushed = unpushed;
    _buckets.push_back(std::move(made));
    for (auto& o : _buckets)
        if (b.meets(*o)) {
            b.partners.push_back(o.get());
            if (o.get() != &b) o->partners.push_back(&b);
        }
    return b;
}

btBroadphaseProxy* LayerBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int /*shapeType*/,
                                                void* userPtr, int group, int mask, btDispatcher* /*dispatcher*/) {
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    const bool fixed = object && object->isStaticObject();
    const bool trigger = object && !object->hasContactResponse();
    // An object's kind is read once: a body whose kind changes (a ragdoll bone let go)
    // leaves the world and comes back, so it gets a proxy of the new kind.
    const bool unpushed = object && object->isStaticOrKinematicObject() && !trigger;
    auto* p = new Proxy(aabbMin, aabbMax, userPtr, group, mask);
    p->m_uniqueId = _nextId++;
    p->bucket = &bucketFor(group, mask, fixed, trigger, unpushed);
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    const btScalar margin = unpushed ? kUnpushedMargin : kMargin;
    if (!fixed) volume.Expand(btVector3(margin, margin, margin));
    p->leaf = p->bucket->tree.insert(volume, p);
    ++p->bucket->insertsSinceBuild;
    collideLeaf(*p);
    return p;
}

void LayerBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    _pairs->removeOverlappingPairsContainingProxy(p, dispatcher);
    p->bucket->tree.remove(p->leaf);
    delete p;
}

void LayerBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* /*dispatcher*/) {
    auto* p = static_cast<Proxy*>(proxy);
    // A moving leaf is grown ahead along its last move as well, so that something walking
    // steadily touches the tree (and looks for new pairs) every few steps, not every step.
    const btVector3 ahead = (aabbMin - p->m_aabbMin) * kLookAhead;
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // Most moves stay inside the leaf's box, which the tree's update would only find out.
    if (p->leaf->volume.Contain(volume)) return;
    const bool moved = p->bucket->fixed ? p->bucket->tree.update(p->leaf, volume, btScalar(0))
                                        : p->bucket->tree.update(p->leaf, volume, ahead,
                                                                 p->bucket->unpushed ? kUnpushedMargin : kMargin);
    if (!moved) return;
    _needCleanup = true;
    p->movedInSweep = _sweep;
    collideLeaf(*p);
}

void LayerBroadphase::leafBox(const btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi) const {
    const auto* p = static_cast<const Proxy*>(proxy);
    lo = p->leaf->volume.Mins();
    hi = p->leaf->volume.Maxs();
}

void LayerBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

namespace {

struct PairAdder : btDbvt::ICollide {
    btOverlappingPairCache& pairs;
    btBroadphaseProxy* self;
    PairAdder(btOverlappingPairCache& c, btBroadphaseProxy* p) : pairs(c), self(p) {}
    void Process(const btDbvtNode* leaf) override {
        auto* other = static_cast<btBroadphaseProxy*>(leaf->data);
        if (other != self) pairs.addOverlappingPair(self, other);
    }
};

struct Visitor : btDbvt::ICollide {
    btBroadphaseAabbCallback& callback;
    LayerBroadphase::LookHook look;
    Visitor(btBroadphaseAabbCallback& c, LayerBroadphase::LookHook l) : callback(c), look(l) {}
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        if (look && proxy->m_clientObject) look(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        callback.process(proxy);
    }
};

}  // namespace

void LayerBroadphase::collideLeaf(Proxy& p) {
    PairAdder adder(*_pairs, &p);
    for (Bucket* b : p.bucket->partners)
        if (b->tree.m_root) b->tree.collideTV(b->tree.m_root, p.leaf->volume, adder);
}

bool LayerBroadphase::inScope(const Bucket& b) const {
    if (!b.tree.m_root) return false;
    if ((static_cast<uint32_t>(b.group) & _scope.mask) == 0) return false;
    if (!_scope.triggers && b.trigger) return false;
    return !_scope.staticOnly || b.fixed;
}

void LayerBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    Visitor visitor(callback, _lookHook);
    for (auto& b : _buckets)
        if (inScope(*b))
            b->tree.rayTestInternal(b->tree.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                                    callback.m_lambda_max, aabbMin, aabbMax, _rayStack, visitor);
}

void LayerBroadphase::rayTestNearest(const btVector3& rayFrom, btBroadphaseRayCallback& callback) {
    // The same box test as Bullet's walk; a box is looked at only while the ray meets it
    // before the callback's current reach.
    auto enters = [&](const btDbvtNode* node, btScalar& entry) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        return btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, entry, btScalar(0),
                          callback.m_lambda_max);
    };
    for (auto& b : _buckets) {
        if (!inScope(*b)) continue;
        btScalar entry;
        if (!enters(b->tree.m_root, entry)) continue;
        _nearStack.clear();
        _nearStack.push_back({b->tree.m_root, entry});
        while (!_nearStack.empty()) {
            const NearNode top = _nearStack.back();
            _nearStack.pop_back();
            if (!(top.entry < callback.m_lambda_max)) continue;  // the reach has come down since
            const btDbvtNode* node = top.node;
            if (node->isleaf()) {
                auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
                if (_lookHook && proxy->m_clientObject)
                    _lookHook(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
                callback.process(proxy);
                continue;
            }
            btScalar e0, e1;
            const bool in0 = enters(node->childs[0], e0), in1 = enters(node->childs[1], e1);
            // The nearer child goes on top, to be walked first.
            if (in0 && in1) {
                if (e0 <= e1) {
                    _nearStack.push_back({node->childs[1], e1});
                    _nearStack.push_back({node->childs[0], e0});
                } else {
                    _nearStack.push_back({node->childs[0], e0});
                    _nearStack.push_back({node->childs[1], e1});
                }
            } else if (in0) {
                _nearStack.push_back({node->childs[0], e0});
            } else if (in1) {
                _nearStack.push_back({node->childs[1], e1});
            }
        }
    }
}

void LayerBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    Visitor visitor(callback, _lookHook);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (auto& b : _buckets)
        if (inScope(*b)) b->tree.collideTV(b->tree.m_root, bounds, visitor);
}

void LayerBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // A tree filled one leaf at a time (a level being loaded) is built again whole, which
    // makes much tighter boxes; after that a little rebalancing every step keeps it so, as
    // Bullet's own broadphase does.
    for (auto& b : _buckets) {
        if (!b->tree.m_root) continue;
        if (b->insertsSinceBuild > 16 && b->insertsSinceBuild * 10 > b->tree.m_leaves) {
            b->tree.optimizeTopDown();
            b->insertsSinceBuild = 0;
        }
        b->tree.optimizeIncremental(1 + (b->fixed ? b->tree.m_leaves / 100 : 0));
    }
    if (!_needCleanup) return;
    _needCleanup = false;
    // Pairs whose grown boxes have parted are dropped; a removal moves the last pair into
    // the freed slot, which is then looked at in turn. A pair is made only of leaves that
    // meet, and leaves' boxes change only by moving in their tree, so a pair of leaves that
    // have not moved since the last sweep still meets: their boxes are not read.
    const uint32_t sweep = _sweep++;
    btBroadphasePairArray& pairs = _pairs->getOverlappingPairArray();
    for (int i = 0; i < pairs.size();) {
        auto* a = static_cast<Proxy*>(pairs[i].m_pProxy0);
        auto* b = static_cast<Proxy*>(pairs[i].m_pProxy1);
        if ((a->movedInSweep != sweep && b->movedInSweep != sweep) || Intersect(a->leaf->volume, b->leaf->volume)) {
            ++i;
            continue;
        }
        _pairs->removeOverlappingPair(a, b, dispatcher);
    }
}

void LayerBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    bool any = false;
    btDbvtVolume all;
    for (const auto& b : _buckets) {
        if (!b->tree.m_root) continue;
        if (!any) all = b->tree.m_root->volume;
        else Merge(all, b->tree.m_root->volume, all);
        any = true;
    }
    if (!any) all = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    aabbMin = all.Mins();
    aabbMax = all.Maxs();
}

}  // namespace zz
