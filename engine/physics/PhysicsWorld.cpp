#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Profiler.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PairBook.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SlotBits.h"
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <algorithm>
#include <cmath>

namespace zz {

namespace {

// Rays longer than this lose precision in single-precision Bullet; "unlimited" means this.
constexpr float kLongestRay = 1e5f;

btTransform poseOf(const Transform& t) { return bt::toBt(t.position(), t.rotation()); }

bool compoundable(const Collider& c) {
    return !c.isTrigger() && c.kind() != ShapeKind::Mesh && !c.is<CharacterController>();
}

// Solid colliders moved with their objects (on bones, under agents) may wait for their exact
// place in Bullet. A character controller is looked at by its own moves at once, and a
// trigger's broadphase box is grown by so little that its moves leave it nearly every time.
bool mayDeferCollider(const Collider& c, bool moving) {
    return moving && !c.isTrigger() && !c.is<CharacterController>();
}

int depthOf(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

// Raw pointers serve this step's deliveries (nothing is destroyed before the end of the
// frame); the handles tell, a step later, whether a pair that left still has both sides.
struct TriggerPair {
    Collider* a = nullptr;
    Collider* b = nullptr;
    Handle<Collider> ha, hb;
};
struct CollisionPair {
    Handle<Collider> a, b;
    int manifold = -1;
};

bool liveBehaviourWith(Component& c, Phase phase) {
    return c.type().hasPhase(phase) && c.isActiveAndEnabled();
}

// Calls f on every enabled behaviour of `object` that has the phase. Components are read by
// index on every round, so callbacks may add components (removal is deferred by the core).
template <class F>
void forEachReceiver(GameObject& object, Phase phase, F&& f) {
    const auto& components = object.components();
    for (size_t i = 0; i < components.size() && object.activeInHierarchy(); ++i) {
        Component* c = components[i].get();
        if (liveBehaviourWith(*c, phase)) f(static_cast<Behaviour&>(*c));
    }
}

}  // namespace

struct PhysicsWorld::Impl {
    PairBook<TriggerPair> triggers;
    PairBook<CollisionPair> collisions;
    struct CollisionEvent {
        Handle<Collider> a, b;
        std::vector<ContactPoint> contacts;  // seen from a
        Vector3 velocityA{0.0f}, velocityB{0.0f};
    };
    std::vector<CollisionEvent> collisionEvents;
    std::vector<Rigidbody*> writeOrder;
    bool writeOrderDirty = true;

    // What a step's moves read of each live body and collider, kept apart from the components
    // and their Bullet records in arrays in the order of the world's lists (a record's `slot`
    // is its index in both): a pass over what moved reads these, the transforms and the
    // proxies it places, and nothing else in the common case.
    struct BodyMove {
        Transform* transform = nullptr;
        BodyProxy* proxy = nullptr;
        // For a transform whose only body this is (see Watch): its Watch's epoch and parent.
        uint64_t epoch = ~uint64_t(0);
        const Transform* parent = nullptr;
        uint32_t version = ~0u;  // transform version last pushed or read
        int8_t layer = 0;        // the object's layer when the body was built
        bool inWorld : 1 = false;    // as RigidbodyBody::inWorld
        bool kinematic : 1 = false;  // as built
        bool pinned : 1 = false;     // kinematic, with a joint to a simulated body: the solver reads its pose
        // Its object's layer may have changed while it was out of Bullet: looked at when it next moves.
        bool layerUnseen : 1 = false;
    };
    struct ColliderMove {
        Transform* transform = nullptr;
        BodyProxy* proxy = nullptr;
        const Transform* parent = nullptr;  // as of the last resolved attachment
        Vector3 scale{1.0f};                // the world scale the shape was built for
        uint64_t epoch = ~uint64_t(0);      // for a transform whose only collider this is: its Watch's
        uint32_t version = ~0u;             // transform version last pushed or read
        int8_t layer = 0;                   // the object's layer when the shape was built
        bool inWorld : 1 = false;           // as ColliderBody::inWorld (its own object is in Bullet)
        bool compounded : 1 = false;        // as ColliderBody::compounded
        // Worked out when its own object entered Bullet, and valid while it stays there:
        bool mayDefer : 1 = false;  // its moves may wait for their exact place (mayDeferCollider)
        bool riding : 1 = false;    // it has a rigid body without being part of its shape
    };
    std::vector<BodyMove> bodyMoves;
    std::vector<ColliderMove> colliderMoves;

    // The transforms of live colliders and bodies list themselves in `moved` when they move
    // (or their object changes layer), so a step looks at what moved instead of at every
    // collider. What moved is then handled in the order of the world's lists, as a full
    // pass would: the broadphase finds new pairs in that order, and the trigger callbacks
    // come in the order of the pairs. A pass marks the slots concerned in a bit set per list
    // and reads the sets in order.
    struct alignas(64) Watch {
        // What a pass reads, on one line. The slots are those of the bodies, then of the
        // colliders a move concerns in any case (`loose`), then of the others: most colliders
        // on a moving bone are parts of its body's shape, and a move concerns those only if it
        // came with a change of layer or parent (see pushMoved). They are valid as of `epoch`;
        // the parts had the layer and parent noted here.
        static constexpr size_t kInline = 8;
        uint64_t epoch = ~uint64_t(0);
        const Transform* parent = nullptr;
        int layer = 0;
        uint16_t bodyCount = 0, looseCount = 0, partCount = 0;
        uint32_t inlineSlots[kInline] = {};
        // The rest: read when the structure changed.
        std::vector<uint32_t> moreSlots;  // all the slots, when they do not fit inline
        std::vector<Collider*> colliders;
        std::vector<Rigidbody*> bodies;

        const uint32_t* slots() const {
            return size_t(bodyCount) + looseCount + partCount <= kInline ? inlineSlots : moreSlots.data();
        }
    };
    // Bumped whenever a collider may have become or stopped being a part of a body's shape,
    // or its noted layer or parent may have changed, or a slot moved.
    uint64_t structureEpoch = 0;
    std::unordered_map<Transform*, std::unique_ptr<Watch>> watched;
    std::vector<Transform*> moved;
    SlotBits movedBodyBits, movedColliderBits;
    // GameObject::layerChanges() when the last pass of moves began: while it stays the same, no
    // object changed layer since, and the layers noted are all still right.
    uint64_t layerStamp = ~uint64_t(0);

    // A transform's change tag is its Watch, or, when all a move of it can concern is one
    // body (with parts of its shape) or one loose collider, that record's slot, so that a pass
    // reads the record it handles anyway instead of the Watch: the slot shifted two bits up,
    // with 1 for a body and 3 for a collider (a Watch's address has its low bits clear). The
    // record then holds the Watch's epoch (and, for a body, its parent).
    static constexpr uintptr_t kLoneBody = 1, kLoneCollider = 3;
    static void* loneTag(uint32_t slot, uintptr_t kind) { return reinterpret_cast<void*>((uintptr_t(slot) << 2) | kind); }

    void watch(Transform& t, Collider* c, Rigidbody* b) {
        auto& w = watched[&t];
        if (!w) w = std::make_unique<Watch>();
        if (c) w->colliders.push_back(c);
        if (b) w->bodies.push_back(b);
        t.setChangeList(&moved, w.get());
    }
    void unwatch(Transform& t, Collider* c, Rigidbody* b) {
        auto it = watched.find(&t);
        if (it == watched.end()) return;
        Watch& w = *it->second;
        if (c) std::erase(w.colliders, c);
        if (b) std::erase(w.bodies, b);
        if (!w.colliders.empty() || !w.bodies.empty()) {
            t.setChangeList(&moved, &w);  // not a slot that may be about to go
            return;
        }
        t.setChangeList(nullptr);
        watched.erase(it);
    }
    // After the slots from `from` on moved down by one: lone records' tags follow.
    void slotsMoved(uint32_t from, bool bodies) {
        const uintptr_t kind = bodies ? kLoneBody : kLoneCollider;
        const size_t n = bodies ? bodyMoves.size() : colliderMoves.size();
        for (size_t i = from; i < n; ++i) {
            Transform& t = bodies ? *bodyMoves[i].transform : *colliderMoves[i].transform;
            if (t.changeTag() == loneTag(static_cast<uint32_t>(i + 1), kind))
                t.setChangeList(&moved, loneTag(static_cast<uint32_t>(i), kind));
        }
    }
    void split(Watch& w, Transform& t) {
        w.epoch = structureEpoch;
        w.layer = t.gameObject().layer();
        w.parent = t.parent();
        std::vector<uint32_t> slots;
        for (Rigidbody* b : w.bodies) slots.push_back(b->_body->slot);
        std::vector<uint32_t> parts;
        for (Collider* c : w.colliders) {
            const uint32_t slot = c->_body->slot;
            const ColliderMove& m = colliderMoves[slot];
            const bool quiet = m.compounded && m.layer == w.layer && m.parent == w.parent;
            (quiet ? parts : slots).push_back(slot);
        }
        w.bodyCount = static_cast<uint16_t>(w.bodies.size());
        w.looseCount = static_cast<uint16_t>(slots.size() - w.bodies.size());
        w.partCount = static_cast<uint16_t>(parts.size());
        slots.insert(slots.end(), parts.begin(), parts.end());
        w.moreSlots.clear();
        if (slots.size() <= Watch::kInline) std::copy(slots.begin(), slots.end(), w.inlineSlots);
        else w.moreSlots = std::move(slots);
        void* tag = &w;
        if (w.bodyCount == 1 && w.looseCount == 0) {
            BodyMove& m = bodyMoves[w.slots()[0]];
            m.epoch = w.epoch;
            m.parent = w.parent;
            tag = loneTag(w.slots()[0], kLoneBody);
        } else if (w.bodyCount == 0 && w.looseCount == 1 && w.partCount == 0) {
            colliderMoves[w.slots()[0]].epoch = w.epoch;
            tag = loneTag(w.slots()[0], kLoneCollider);
        }
        t.setChangeList(&moved, tag);
    }
    // Marks the slots the listed transforms concern: their bodies, their loose colliders and,
    // with `parts`, the parts of a transform whose parent (or, with `layers`, whose layer)
    // is not the noted one. `drain` takes the transforms off the list.
    void markMoved(bool drain, bool parts, bool layers) {
        movedBodyBits.fit(bodyMoves.size());
        movedColliderBits.fit(colliderMoves.size());
        for (Transform* t : moved) {
            if (drain) t->clearListed();
            const auto tag = reinterpret_cast<uintptr_t>(t->changeTag());
            if (!tag) continue;
            Watch* w = reinterpret_cast<Watch*>(tag);
            if (tag & 1) {
                const auto slot = static_cast<uint32_t>(tag >> 2);
                if ((tag & 3) == kLoneCollider) {
                    if (slot < colliderMoves.size() && colliderMoves[slot].epoch == structureEpoch) {
                        movedColliderBits.set(slot);
                        continue;
                    }
                } else if (slot < bodyMoves.size()) {
                    const BodyMove& m = bodyMoves[slot];
                    if (m.epoch == structureEpoch && !(parts && (layers || t->parent() != m.parent))) {
                        movedBodyBits.set(slot);
                        continue;
                    }
                }
                w = watched.find(t)->second.get();
            }
            if (w->epoch != structureEpoch) split(*w, *t);
            const uint32_t* s = w->slots();
            for (const uint32_t* end = s + w->bodyCount; s != end; ++s) movedBodyBits.set(*s);
            size_t count = w->looseCount;
            if (parts && w->partCount &&
                (t->parent() != w->parent || (layers && t->gameObject().layer() != w->layer)))
                count += w->partCount;
            for (const uint32_t* end = s + count; s != end; ++s) movedColliderBits.set(*s);
        }
        if (drain) moved.clear();
    }
    // Puts a collider of its own where its transform is.
    static void placeStandalone(BulletWorld& bullet, ColliderMove& m, bool mayDefer) {
        if (!m.inWorld) return;
        const Transform& t = *m.transform;
        bullet.place(*m.proxy, bt::toBt(t.position()), bt::toBt(t.rotation()), mayDefer);
        m.version = t.version();
    }
    // A new slot at the end of a list.
    template <class T>
    static uint32_t append(std::vector<T>& moves, T move) {
        moves.push_back(move);
        return static_cast<uint32_t>(moves.size() - 1);
    }
};

PhysicsWorld::PhysicsWorld(World& world)
    : WorldSystem(world), _impl(std::make_unique<Impl>()), _bullet(std::make_unique<BulletWorld>()) {
    _bullet->setGravity(bt::toBt(_gravity));
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& [t, w] : _impl->watched) t->setChangeList(nullptr);
    _impl->watched.clear();
    for (Joint* j : _joints) removeJoint(*j);
    for (Rigidbody* b : _bodies) removeBody(*b);
    for (Collider* c : _colliders) removeCollider(*c);
}

void PhysicsWorld::setGravity(const Vector3& g) {
    _gravity = g;
    _bullet->setGravity(bt::toBt(g));
    for (Rigidbody* b : _bodies) {
        RigidbodyBody& rb = *b->_body;
        if (rb.body && b->useGravity() && !b->isKinematic()) {
            rb.body->setGravity(bt::toBt(g));
            rb.body->activate(true);
        }
    }
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    _bullet->layers().setCollides(a, b, !ignore);
    // Existing pairs were admitted under the old table: put everything in again.
    for (Collider* c : _colliders) removeCollider(*c), c->_body->dirty = true;
    for (Rigidbody* r : _bodies) removeBody(*r), r->_body->dirty = true;
    _structureDirty = true;
}

void PhysicsWorld::setDeferredPlacing(bool on) { _bullet->setDeferredPlacing(on); }

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const { return !_bullet->layers().collides(a, b); }

void PhysicsWorld::addMover(GameObject& object) {
    ++_movers[&object];
    _structureDirty = true;
}

void PhysicsWorld::removeMover(GameObject& object) {
    auto it = _movers.find(&object);
    if (it == _movers.end()) return;
    if (--it->second <= 0) _movers.erase(it);
    _structureDirty = true;
}

// --- registration ---

void PhysicsWorld::colliderLive(Collider& c, bool live) {
    ColliderBody& cb = *c._body;
    if (live == cb.live) return;
    cb.live = live;
    ++_impl->structureEpoch;
    _structureDirty = true;
    auto* controller = c.is<CharacterController>() ? &c : nullptr;
    if (live) {
        cb.dirty = true;
        Impl::ColliderMove move;
        move.transform = &c.transform();
        move.proxy = &cb.proxy;
        cb.slot = Impl::append(_impl->colliderMoves, move);
        _colliders.push_back(&c);
        _impl->watch(c.transform(), &c, nullptr);
        if (controller) _controllers.push_back(controller);
        return;
    }
    _impl->unwatch(c.transform(), &c, nullptr);
    if (controller) _controllers.erase(std::remove(_controllers.begin(), _controllers.end(), controller), _controllers.end());
    removeCollider(c);
    if (cb.attached && cb.compounded) {  // the body's shape loses a part
        removeBody(*cb.attached);
        cb.attached->_body->dirty = true;
    }
    cb.attached = nullptr;
    cb.compounded = false;
    cb.owner = nullptr;
    _colliders.erase(_colliders.begin() + cb.slot);
    _impl->colliderMoves.erase(_impl->colliderMoves.begin() + cb.slot);
    for (size_t i = cb.slot; i < _colliders.size(); ++i) _colliders[i]->_body->slot = static_cast<uint32_t>(i);
    _impl->slotsMoved(cb.slot, false);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    ColliderBody& cb = *c._body;
    if (!cb.live) return;
    ++_impl->structureEpoch;
    removeCollider(c);
    if (cb.compounded && cb.attached) {
        removeBody(*cb.attached);
        cb.attached->_body->dirty = true;
    }
    cb.dirty = true;
    _structureDirty = true;
}

void PhysicsWorld::bodyLive(Rigidbody& b, bool live) {
    RigidbodyBody& rb = *b._body;
    if (live == rb.live) return;
    rb.live = live;
    ++_impl->structureEpoch;
    _structureDirty = true;
    _impl->writeOrderDirty = true;
    for (Joint* j : _joints) j->_dirty = true;
    if (live) {
        rb.dirty = true;
        Impl::BodyMove move;
        move.transform = &b.transform();
        move.proxy = &rb.proxy;
        rb.slot = Impl::append(_impl->bodyMoves, move);
        _bodies.push_back(&b);
        _impl->watch(b.transform(), nullptr, &b);
        return;
    }
    _impl->unwatch(b.transform(), nullptr, &b);
    removeBody(b);
    for (Collider* c : _colliders)
        if (c->_body->attached == &b) {
            removeCollider(*c);
            c->_body->attached = nullptr;
            c->_body->compounded = false;
            _impl->colliderMoves[c->_body->slot].compounded = false;
            c->_body->dirty = true;
        }
    _bodies.erase(_bodies.begin() + rb.slot);
    _impl->bodyMoves.erase(_impl->bodyMoves.begin() + rb.slot);
    for (size_t i = rb.slot; i < _bodies.size(); ++i) _bodies[i]->_body->slot = static_cast<uint32_t>(i);
    _impl->slotsMoved(rb.slot, true);
}

void PhysicsWorld::bodyChanged(Rigidbody& b) {
    RigidbodyBody& rb = *b._body;
    if (!rb.live) return;
    if (!rb.inWorld || rb.dirty || _structureDirty) {
        rb.dirty = true;
        _structureDirty = true;
        return;
    }
    // Settings are applied at once, on the same Bullet body, so joints keep their bodies.
    rebuildBody(b);
}

void PhysicsWorld::jointLive(Joint& j, bool live) {
    if (live) {
        if (std::find(_joints.begin(), _joints.end(), &j) == _joints.end()) _joints.push_back(&j);
        j._dirty = true;
        _structureDirty = true;
        return;
    }
    removeJoint(j);
    _joints.erase(std::remove(_joints.begin(), _joints.end(), &j), _joints.end());
}

void PhysicsWorld::jointChanged(Joint& j) {
    removeJoint(j);
    j._dirty = true;
    _structureDirty = true;
}

Collider* PhysicsWorld::colliderOf(const ShapePart* part) { return part ? static_cast<Collider*>(part->owner) : nullptr; }

// --- building Bullet objects ---

bool PhysicsWorld::isMoving(const Collider& c) const {
    if (c._body->attached) return true;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        if (!_movers.empty() && _movers.count(&o)) return true;
        if (o.getComponent<CharacterController>()) return true;
    }
    return false;
}

void PhysicsWorld::resolveAttachment(Collider& c) {
    ColliderBody& cb = *c._body;
    Rigidbody* body = c.is<CharacterController>() ? nullptr : c.getComponentInParent<Rigidbody>();
    if (body && !body->_body->live) body = nullptr;
    const Rigidbody* old = cb.attached;
    cb.attached = body;
    const bool moving = isMoving(c);
    if (body != old || moving != cb.moving) {
        removeCollider(c);
        for (Rigidbody* r : {const_cast<Rigidbody*>(old), body})
            if (r) {
                removeBody(*r);
                r->_body->dirty = true;
            }
        cb.moving = moving;
        cb.dirty = true;
    }
    _impl->colliderMoves[cb.slot].parent = c.transform().parent();
}

void PhysicsWorld::prepareQuery() {
    refreshStructure();
    // A character controller is where its object is, at once: code that puts the player
    // somewhere and then looks around must see it there.
    for (Collider* c : _controllers) {
        const Impl::ColliderMove& m = _impl->colliderMoves[c->_body->slot];
        if (m.inWorld && m.transform->version() != m.version) placeStandalone(*c);
    }
}

void PhysicsWorld::refreshStructure() {
    if (!_structureDirty) return;
    _structureDirty = false;
    ++_impl->structureEpoch;
    for (Collider* c : _colliders) resolveAttachment(*c);
    // Shapes first: bodies assemble theirs from the colliders' shapes.
    for (Collider* c : _colliders) {
        ColliderBody& cb = *c->_body;
        if (!cb.dirty) continue;
        removeCollider(*c);
        Impl::ColliderMove& m = _impl->colliderMoves[cb.slot];
        cb.compounded = m.compounded = false;  // until its body (marked below) takes it in again
        cb.owner = nullptr;
        m.scale = c->transform().lossyScale();
        cb.built = buildShape(c->shapeDesc(), m.scale);
        fillPart(*c);
        if (cb.attached && compoundable(*c)) {
            removeBody(*cb.attached);
            cb.attached->_body->dirty = true;
        }
    }
    for (Rigidbody* b : _bodies)
        if (b->_body->dirty) {
            rebuildBody(*b);
            _impl->writeOrderDirty = true;
        }
    for (Collider* c : _colliders) {
        ColliderBody& cb = *c->_body;
        if (cb.dirty) rebuildCollider(*c);
    }
    for (Joint* j : _joints) {
        Rigidbody* a = j->getComponent<Rigidbody>();
        Rigidbody* b = j->connectedBody();
        const bool stale = j->_builtA != a || j->_builtB != b ||
                           (a && a->_body->generation != j->_builtGenerationA) ||
                           (b && b->_body->generation != j->_builtGenerationB);
        if (j->_dirty || stale || !j->_constraint) rebuildJoint(*j);
    }
    pinKinematicJointEnds();
}

// The solver reads the pose of a kinematic body jointed to a simulated one without asking
// anybody: such a body is always placed at once. (Joints between two kinematic bodies are
// not solved at all.)
void PhysicsWorld::pinKinematicJointEnds() {
    for (Impl::BodyMove& m : _impl->bodyMoves) m.pinned = false;
    for (Joint* j : _joints) {
        Rigidbody* a = j->_builtA;
        Rigidbody* b = j->_builtB;
        if (!j->_constraint || !a || !b || a->isKinematic() == b->isKinematic()) continue;
        Rigidbody* kinematic = a->isKinematic() ? a : b;
        _impl->bodyMoves[kinematic->_body->slot].pinned = true;
        if (kinematic->_body->body) BulletWorld::fresh(*kinematic->_body->body);
    }
}

void PhysicsWorld::rebuildBody(Rigidbody& b) {
    RigidbodyBody& rb = *b._body;
    ++_impl->structureEpoch;
    removeBody(b);
    rb.colliders.clear();
    for (Collider* c : _colliders)
        if (c->_body->attached == &b && compoundable(*c) && c->_body->built.shape) rb.colliders.push_back(c);
    std::sort(rb.colliders.begin(), rb.colliders.end(),
              [](const Collider* x, const Collider* y) { return x->creationOrder() < y->creationOrder(); });

    const Transform& t = b.transform();
    const btTransform pose = poseOf(t);
    btCollisionShape* shape = &rb.empty;
    rb.frame.setIdentity();
    rb.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(rb.colliders.size()));
    rb.proxy.parts.clear();
    rb.proxy.layerBits = 0;
    for (Collider* c : rb.colliders) {
        ColliderBody& cb = *c->_body;
        cb.part.layerBit = 1u << (c->gameObject().layer() & 31);
        rb.proxy.layerBits |= cb.part.layerBit;
        rb.proxy.parts.push_back(&cb.part);
        cb.owner = &rb.proxy;
        cb.compounded = true;
        cb.inWorld = false;
        Impl::ColliderMove& m = _impl->colliderMoves[cb.slot];
        m.compounded = true;
        m.inWorld = false;
    }
    if (rb.colliders.size() == 1 && &rb.colliders[0]->gameObject() == &b.gameObject()) {
        // One collider on the body's own object: use its shape directly, offset by its centre.
        ColliderBody& cb = *rb.colliders[0]->_body;
        shape = cb.built.shape.get();
        rb.frame = cb.built.offset;
        cb.part.local.setIdentity();
        cb.part.shape = shape;
    } else if (!rb.colliders.empty()) {
        for (Collider* c : rb.colliders) {
            ColliderBody& cb = *c->_body;
            const btTransform child = pose.inverseTimes(poseOf(c->transform())) * cb.built.offset;
            rb.compound->addChildShape(child, cb.built.shape.get());
            cb.part.local = child;
            cb.part.shape = cb.built.shape.get();
        }
        shape = rb.compound.get();
    }
    if (rb.proxy.layerBits == 0) rb.proxy.layerBits = 1u << (b.gameObject().layer() & 31);

    if (!rb.body) {
        btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, shape);
        rb.body = std::make_unique<btRigidBody>(info);
    } else {
        rb.body->setCollisionShape(shape);
    }
    btRigidBody& body = *rb.body;
    body.setWorldTransform(pose * rb.frame);
    body.setInterpolationWorldTransform(body.getWorldTransform());

    const bool kinematic = b.isKinematic();
    btVector3 inertia(0, 0, 0);
    const float mass = kinematic ? 0.0f : std::max(b.mass(), 1e-4f);
    if (!kinematic && shape != &rb.empty) shape->calculateLocalInertia(mass, inertia);
    if (!kinematic && shape == &rb.empty) inertia = btVector3(mass, mass, mass) * 0.1f;
    body.setMassProps(mass, inertia);
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    if (kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
        body.forceActivationState(ACTIVE_TAG);
    }
    if (b.useGravity() && !kinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(bt::toBt(_gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    // Bullet damps by (1 - d)^dt; this choice matches an exponential drag of rate `drag`.
    body.setDamping(1.0f - std::exp(-std::max(b.drag(), 0.0f)), 1.0f - std::exp(-std::max(b.angularDrag(), 0.0f)));
    const uint32_t k = b.constraints();
    body.setLinearFactor(btVector3(k & FreezePositionX ? 0 : 1, k & FreezePositionY ? 0 : 1, k & FreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(k & FreezeRotationX ? 0 : 1, k & FreezeRotationY ? 0 : 1, k & FreezeRotationZ ? 0 : 1));
    if (b.continuousCollision()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const float extent = std::max(0.01f, (hi - lo).minAxis() == 0 ? (hi - lo).x() : (hi - lo)[(hi - lo).minAxis()]);
        body.setCcdMotionThreshold(extent * 0.5f);
        body.setCcdSweptSphereRadius(extent * 0.4f);
    } else {
        body.setCcdMotionThreshold(0.0f);
    }
    body.updateInertiaTensor();
    if (!kinematic) body.activate(true);

    rb.proxy.object = &body;
    rb.proxy.frame = &rb.frame;
    rb.proxy.moving = true;
    rb.proxy.trigger = false;
    rb.proxy.rigidbody = &b;
    rb.dirty = false;
    // A kinematic body without solid colliders (a zombie root carrying only its sensor) has
    // nothing to do in Bullet until a joint needs it; keeping it out saves broadphase work.
    rb.parked = rb.colliders.empty() && kinematic && !jointTouches(b);
    if (!rb.parked) enterBullet(b);
    Impl::BodyMove& m = _impl->bodyMoves[rb.slot];
    m.version = t.version();
    m.layer = b.gameObject().layer();
    m.layerUnseen = false;
    m.kinematic = kinematic;
    rb.depth = depthOf(t);
    ++rb.generation;
}

void PhysicsWorld::fillPart(Collider& c) {
    ColliderBody& cb = *c._body;
    cb.part.owner = &c;
    cb.part.handle = &c;
    cb.part.trigger = c.isTrigger();
    cb.part.order = c.creationOrder();
    cb.part.mesh = c.kind() == ShapeKind::Mesh ? c.shapeDesc().mesh.get() : nullptr;
    cb.part.layerBit = 1u << (c.gameObject().layer() & 31);
    cb.part.shape = cb.built.shape.get();
    _impl->colliderMoves[cb.slot].layer = c.gameObject().layer();
}

bool PhysicsWorld::jointTouches(const Rigidbody& b) const {
    for (const Joint* j : _joints)
        if (j->connectedBody() == &b || j->getComponent<Rigidbody>() == &b) return true;
    return false;
}

bool PhysicsWorld::enterBullet(Rigidbody& b) {
    RigidbodyBody& rb = *b._body;
    if (rb.inWorld) return true;
    if (!rb.live || rb.dirty || !rb.body) return false;
    _bullet->add(rb.proxy);
    // Adding a body resets its gravity; put back our choice.
    if (!b.useGravity() || b.isKinematic()) rb.body->setGravity(btVector3(0, 0, 0));
    rb.inWorld = true;
    _impl->bodyMoves[rb.slot].inWorld = true;
    rb.parked = false;
    return true;
}

void PhysicsWorld::rebuildCollider(Collider& c) {
    ColliderBody& cb = *c._body;
    cb.dirty = false;
    if (cb.compounded) return;
    cb.part.shape = cb.built.shape.get();
    cb.part.local.setIdentity();
    if (!cb.built.shape) return;  // a mesh collider without triangles holds nothing
    auto* cc = c.is<CharacterController>() ? static_cast<CharacterController*>(&c) : nullptr;
    if (cc && !cc->detectCollisions()) return;

    if (!cb.object) cb.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *cb.object;
    o.setCollisionShape(cb.built.shape.get());
    int flags = 0;
    flags |= cb.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Static things sleep, so Bullet neither refreshes their bounds every step nor tests them
    // against sleeping bodies; moving ones never sleep.
    o.forceActivationState(cb.moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    o.setWorldTransform(poseOf(c.transform()) * cb.built.offset);
    o.setInterpolationWorldTransform(o.getWorldTransform());

    cb.proxy.object = &o;
    cb.proxy.frame = &cb.built.offset;
    cb.proxy.parts.assign(1, &cb.part);
    cb.proxy.layerBits = cb.part.layerBit;
    cb.proxy.trigger = c.isTrigger();
    cb.proxy.moving = cb.moving;
    cb.proxy.rigidbody = cb.attached;
    cb.owner = &cb.proxy;
    _bullet->add(cb.proxy);
    cb.inWorld = true;
    Impl::ColliderMove& m = _impl->colliderMoves[cb.slot];
    m.inWorld = true;
    m.version = c.transform().version();
    m.mayDefer = mayDeferCollider(c, cb.moving);
    m.riding = cb.attached != nullptr;
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderBody& cb = *c._body;
    if (!cb.inWorld) return;
    _bullet->remove(cb.proxy);
    cb.inWorld = false;
    _impl->colliderMoves[cb.slot].inWorld = false;
}

void PhysicsWorld::removeBody(Rigidbody& b) {
    RigidbodyBody& rb = *b._body;
    if (!rb.inWorld) return;
    for (Joint* j : _joints)
        if (j->_builtA == &b || j->_builtB == &b) {
            removeJoint(*j);
            j->_dirty = true;
        }
    _bullet->remove(rb.proxy);
    rb.inWorld = false;
    _impl->bodyMoves[rb.slot].inWorld = false;
    _structureDirty = true;
}

void PhysicsWorld::removeJoint(Joint& j) {
    if (!j._constraint) return;
    _bullet->dynamics().removeConstraint(j._constraint.get());
    j._constraint.reset();
    j._builtA = j._builtB = nullptr;
}

void PhysicsWorld::rebuildJoint(Joint& j) {
    removeJoint(j);
    j._dirty = false;
    if (j._broken || !j.isActiveAndEnabled()) return;
    Rigidbody* a = j.getComponent<Rigidbody>();
    if (!a || !enterBullet(*a)) return;
    Rigidbody* b = j.connectedBody();
    if (b && (b == a || !enterBullet(*b))) b = nullptr;

    const Transform& ta = a->transform();
    Vector3 x = math::normalized(j.axis());
    if (glm::length(x) < 0.5f) x = {1, 0, 0};
    Vector3 y = j.secondaryAxis();
    y -= x * glm::dot(x, y);
    if (glm::length(y) < 1e-3f) y = std::fabs(x.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1), y -= x * glm::dot(x, y);
    y = glm::normalize(y);
    const Vector3 z = glm::cross(x, y);
    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    const btTransform frameInObjectA(basis, bt::toBt(j.anchor() * ta.lossyScale()));
    const btTransform worldFrame = poseOf(ta) * frameInObjectA;

    if (!j._connectedFrameKnown || j._frameFor != b) {
        const btTransform inConnected = b ? poseOf(b->transform()).inverseTimes(worldFrame) : worldFrame;
        j._connectedPosition = bt::toGlm(inConnected.getOrigin());
        j._connectedRotation = bt::toGlm(inConnected.getRotation());
        j._connectedFrameKnown = true;
        j._frameFor = b;
    }
    const btTransform connected = bt::toBt(j._connectedPosition, j._connectedRotation);
    const btTransform frameA = a->_body->frame.inverse() * frameInObjectA;
    const btTransform frameB = b ? b->_body->frame.inverse() * connected : connected;
    btRigidBody& bodyB = b ? *b->_body->body : btTypedConstraint::getFixedBody();
    BulletWorld::fresh(*a->_body->body);
    BulletWorld::fresh(bodyB);
    j._constraint = j.makeConstraint(*a->_body->body, bodyB, frameA, frameB);
    if (!j._constraint) return;
    if (j.breakForce() < math::kMax)
        j._constraint->setBreakingImpulseThreshold(j.breakForce() * world().clock().fixedDeltaTime);
    _bullet->dynamics().addConstraint(j._constraint.get(), !j.enableCollision());
    j._builtA = a;
    j._builtB = b;
    j._builtGenerationA = a->_body->generation;
    j._builtGenerationB = b ? b->_body->generation : 0;
    a->_body->body->activate(true);
    if (b) b->_body->body->activate(true);
}

// --- the step ---

void PhysicsWorld::synchronize() {
    refreshStructure();
    pushMoved();
    refreshStructure();
}

void PhysicsWorld::placeStandalone(Collider& c) {
    ColliderBody& cb = *c._body;
    if (cb.live) Impl::placeStandalone(*_bullet, _impl->colliderMoves[cb.slot], false);
}

void PhysicsWorld::pushMoved() {
    // Only colliders and bodies whose transform moved or whose layer changed since the last
    // pass can need anything here.
    if (_impl->moved.empty()) return;
    const uint64_t layerChanges = GameObject::layerChanges();
    const bool layers = layerChanges != _impl->layerStamp;
    _impl->layerStamp = layerChanges;
    _impl->markMoved(true, true, layers);
    Impl& impl = *_impl;
    impl.movedColliderBits.take([&](size_t slot) {
        Impl::ColliderMove& m = impl.colliderMoves[slot];
        if (layers && _colliders[slot]->gameObject().layer() != m.layer) {
            colliderChanged(*_colliders[slot]);
            return;
        }
        const Transform& t = *m.transform;
        if (m.compounded) {
            // Re-parented away from (or within) its body: the body must be put together again.
            if (t.parent() != m.parent) colliderChanged(*_colliders[slot]);
            return;
        }
        if (!m.inWorld) return;
        if (t.version() == m.version) return;
        if (t.parent() != m.parent) _structureDirty = true;
        if (t.lossyScale() != m.scale) {
            colliderChanged(*_colliders[slot]);
            return;
        }
        Impl::placeStandalone(*_bullet, m, m.mayDefer);
    });
    impl.movedBodyBits.take([&](size_t slot) {
        Impl::BodyMove& m = impl.bodyMoves[slot];
        if (!m.inWorld) {
            // Not looked at now: a change of layer is looked for when it next moves in Bullet.
            if (layers) m.layerUnseen = true;
            return;
        }
        if (layers || m.layerUnseen) {
            m.layerUnseen = false;
            Rigidbody& b = *_bodies[slot];
            if (b.gameObject().layer() != m.layer) {
                removeBody(b);
                b._body->dirty = true;
                return;
            }
        }
        const Transform& t = *m.transform;
        if (t.version() == m.version) return;
        // Moved by code (or by the animator, for kinematic bodies): teleport.
        _bullet->place(*m.proxy, bt::toBt(t.position()), bt::toBt(t.rotation()), m.kinematic && !m.pinned);
        if (!m.kinematic) _bodies[slot]->_body->body->activate(true);
        m.version = t.version();
    });
}

// What was written back is known to be where Bullet has it; colliders that ride on a body
// without being part of its shape (triggers on bones, meshes on bodies) follow it now.
// Anything moved since the last pass is on the list (left there for the next pass); parts of
// a body's shape are never concerned.
void PhysicsWorld::followMoved() {
    if (_impl->moved.empty()) return;
    Impl& impl = *_impl;
    impl.markMoved(false, false, false);
    impl.movedBodyBits.take([&](size_t slot) {
        Impl::BodyMove& m = impl.bodyMoves[slot];
        m.version = m.transform->version();
    });
    impl.movedColliderBits.take([&](size_t slot) {
        Impl::ColliderMove& m = impl.colliderMoves[slot];
        if (m.inWorld && m.riding && !m.compounded && m.transform->version() != m.version)
            Impl::placeStandalone(*_bullet, m, m.mayDefer);
    });
}

void PhysicsWorld::writeBack() {
    if (_impl->writeOrderDirty) {
        _impl->writeOrder = _bodies;
        std::stable_sort(_impl->writeOrder.begin(), _impl->writeOrder.end(),
                         [](const Rigidbody* x, const Rigidbody* y) { return x->_body->depth < y->_body->depth; });
        _impl->writeOrderDirty = false;
    }
    // Only bodies that forces move are written back, and a step may have moved none.
    if (_bullet->lastStepSimulated())
        for (Rigidbody* b : _impl->writeOrder) {
            RigidbodyBody& rb = *b->_body;
            if (!rb.inWorld || b->isKinematic() || !rb.body->isActive()) continue;
            const btTransform pose = rb.body->getWorldTransform() * rb.frame.inverse();
            b->transform().setPositionAndRotation(bt::toGlm(pose.getOrigin()), bt::toGlm(pose.getRotation()));
        }
    followMoved();
}

void PhysicsWorld::breakJoints() {
    if (!_bullet->lastStepSolvedJoints()) return;
    for (Joint* j : std::vector<Joint*>(_joints)) {
        if (!j->_constraint || j->_constraint->isEnabled()) continue;
        removeJoint(*j);
        j->_broken = true;
        world().destroy(j);
    }
}

void PhysicsWorld::collectContacts() {
    btCollisionDispatcher& d = _bullet->dispatcher();
    const int count = d.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const BodyProxy* pa = BodyProxy::of(m->getBody0());
        const BodyProxy* pb = BodyProxy::of(m->getBody1());
        if (!pa || !pb) continue;
        const bool single = pa->parts.size() == 1 && pb->parts.size() == 1;
        if (pa->trigger || pb->trigger) {
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > 0.0f) continue;
                ShapePart* a = pa->part(pt.m_index0);
                ShapePart* b = pb->part(pt.m_index1);
                if (!a || !b) continue;
                if (a->order > b->order) std::swap(a, b);
                Collider* ca = colliderOf(a);
                Collider* cb = colliderOf(b);
                _impl->triggers.add(a->order, b->order, {ca, cb, a->handle, b->handle});
                if (single) break;
            }
            continue;
        }
        const bool simulated = !m->getBody0()->isStaticOrKinematicObject() || !m->getBody1()->isStaticOrKinematicObject();
        if (!simulated) continue;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ShapePart* a = pa->part(pt.m_index0);
            ShapePart* b = pb->part(pt.m_index1);
            if (!a || !b) continue;
            if (a->order > b->order) std::swap(a, b);
            _impl->collisions.add(a->order, b->order, {colliderOf(a), colliderOf(b), i});
            if (single) break;
        }
    }

    for (const BulletWorld::Touch& t : _bullet->touches()) {
        ShapePart* a = t.a;
        ShapePart* b = t.b;
        if (a->order > b->order) std::swap(a, b);
        _impl->triggers.add(a->order, b->order, {colliderOf(a), colliderOf(b), a->handle, b->handle});
    }

    _impl->collisionEvents.clear();
    _impl->collisions.finishStep([&](PairChange change, const PairBook<CollisionPair>::Entry& e) {
        if (change != PairChange::Entered) return;
        Impl::CollisionEvent ev;
        ev.a = e.data.a;
        ev.b = e.data.b;
        const btPersistentManifold* m = d.getManifoldByIndexInternal(e.data.manifold);
        Collider* ca = ev.a.get();
        Collider* cb = ev.b.get();
        const bool aFirst = BodyProxy::of(m->getBody0()) == ca->_body->owner;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ContactPoint cp;
            cp.point = bt::toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 to body 0.
            cp.normal = bt::toGlm(aFirst ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
            cp.thisCollider = ca;
            cp.otherCollider = cb;
            ev.contacts.push_back(cp);
        }
        auto velocityOf = [this](Collider* c) {
            Rigidbody* r = c->_body->attached;
            return r && r->_body->body ? bt::toGlm(_bullet->velocityAtStepStart(*r->_body->body)) : Vector3(0.0f);
        };
        ev.velocityA = velocityOf(ca);
        ev.velocityB = velocityOf(cb);
        _impl->collisionEvents.push_back(std::move(ev));
    });
}

namespace {

}  // namespace

// Most objects a sensor touches (walls, crates) have nobody listening: the cached list lets
// those be passed over without looking at their components every step.
void PhysicsWorld::sendTrigger(Collider& self, Collider& other, PairChange change) {
    GameObject& object = self.gameObject();
    if (!object.activeInHierarchy()) return;
    auto& cache = self._body->triggerReceivers;
    const auto& components = object.components();
    const int32_t lastId = components.empty() ? 0 : components.back()->instanceId();
    if (cache.count != components.size() || cache.lastId != lastId) {
        cache.list.clear();
        for (const auto& c : components)
            if (c->type().hasPhase(PhaseTrigger)) cache.list.push_back(static_cast<Behaviour*>(c.get()));
        cache.count = components.size();
        cache.lastId = lastId;
    }
    for (size_t i = 0; i < cache.list.size() && object.activeInHierarchy(); ++i) {
        Behaviour& b = *cache.list[i];
        if (!b.isActiveAndEnabled()) continue;
        switch (change) {
            case PairChange::Entered: b.onTriggerEnter(other); break;
            case PairChange::Stays: b.onTriggerStay(other); break;
            case PairChange::Left: b.onTriggerExit(other); break;
        }
    }
}

namespace {

Collision collisionFor(Collider& other, const Vector3& relative, std::vector<ContactPoint> contacts) {
    Collision c;
    c.collider = &other;
    c.rigidbody = other.attachedRigidbody();
    c.gameObject = &other.gameObject();
    c.transform = &other.transform();
    c.relativeVelocity = relative;
    c.contacts = std::move(contacts);
    return c;
}

void sendCollision(Collider& self, const Collision& collision) {
    GameObject& own = self.gameObject();
    forEachReceiver(own, PhaseCollision, [&](Behaviour& b) { b.onCollisionEnter(collision); });
    Rigidbody* body = self.attachedRigidbody();
    if (body && &body->gameObject() != &own)
        forEachReceiver(body->gameObject(), PhaseCollision, [&](Behaviour& b) { b.onCollisionEnter(collision); });
}

}  // namespace

void PhysicsWorld::simulate(float step) {
    simulateOnly(step);
    deliverContacts();
}

void PhysicsWorld::simulateOnly(float step) {
    ZZ_PROFILE_SCOPE("Physics simulation");
    synchronize();
    _bullet->step(step);
    ++_stepCount;
    writeBack();
    breakJoints();
    collectContacts();
}

void PhysicsWorld::deliverContacts() {
    {
        ZZ_PROFILE_SCOPE("Trigger callbacks");
        // Handlers may add, disable or destroy anything: Bullet is not touched while delivering,
        // and destruction waits for the end of the frame.
        _impl->triggers.finishStep([this](PairChange change, const PairBook<TriggerPair>::Entry& e) {
            Collider* a = e.data.a;
            Collider* b = e.data.b;
            if (change == PairChange::Left) {
                a = e.data.ha.get();
                b = e.data.hb.get();
                if (!a || !b) return;  // a destroyed collider's contacts end silently
            }
            sendTrigger(*a, *b, change);
            sendTrigger(*b, *a, change);
        });
    }
    ZZ_PROFILE_SCOPE("Collision callbacks");
    const auto collisionEvents = std::move(_impl->collisionEvents);
    for (const auto& e : collisionEvents) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        sendCollision(*a, collisionFor(*b, e.velocityB - e.velocityA, e.contacts));
        if (!(a = e.a.get()) || !(b = e.b.get())) continue;
        std::vector<ContactPoint> mirrored = e.contacts;
        for (ContactPoint& cp : mirrored) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
        sendCollision(*b, collisionFor(*a, e.velocityA - e.velocityB, std::move(mirrored)));
    }
}

void PhysicsWorld::sceneUnloaded() {
    _impl->triggers.clear();
    _impl->collisions.clear();
}

// --- queries ---

RaycastHit PhysicsWorld::makeHit(const RawHit& raw, const Vector3& origin, float length) const {
    RaycastHit hit;
    hit.point = bt::toGlm(raw.point);
    hit.normal = math::normalized(bt::toGlm(raw.normal));
    hit.distance = raw.fraction * length;
    hit.collider = colliderOf(raw.part);
    hit.rigidbody = hit.collider ? hit.collider->_body->attached : nullptr;
    hit.triangleIndex = raw.triangle;
    if (raw.part && raw.part->mesh && raw.triangle >= 0 && hit.collider)
        hit.textureCoord = triangleUv(*raw.part->mesh, raw.triangle, hit.collider->transform().inverseTransformPoint(hit.point));
    (void)origin;
    return hit;
}

namespace {

QueryFilter filterFor(LayerMask mask, QueryTriggerInteraction triggers) {
    QueryFilter f;
    f.mask = mask.value;
    f.triggers = triggers == QueryTriggerInteraction::Collide;
    return f;
}

bool rayEnds(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to,
             float& length) {
    const Vector3 dir = math::normalized(direction);
    if (dir == Vector3(0.0f) || !(maxDistance > 0.0f)) return false;
    length = std::min(maxDistance, kLongestRay);
    from = bt::toBt(origin);
    to = bt::toBt(origin + dir * length);
    return true;
}

}  // namespace

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers) {
    prepareQuery();
    return raycastAsIs(origin, direction, hit, maxDistance, mask, triggers);
}

bool PhysicsWorld::raycastAsIs(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                               LayerMask mask, QueryTriggerInteraction triggers) const {
    btVector3 from, to;
    float length;
    if (!rayEnds(origin, direction, maxDistance, from, to, length)) return false;
    RawHit raw;
    if (!_bullet->rayClosest(from, to, filterFor(mask, triggers), raw)) return false;
    hit = makeHit(raw, origin, length);
    return true;
}

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                           QueryTriggerInteraction triggers) {
    RaycastHit ignored;
    return raycast(origin, direction, ignored, maxDistance, mask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggerInteraction triggers) {
    prepareQuery();
    std::vector<RaycastHit> hits;
    btVector3 from, to;
    float length;
    if (!rayEnds(origin, direction, maxDistance, from, to, length)) return hits;
    thread_local std::vector<RawHit> raw;
    _bullet->rayAll(from, to, filterFor(mask, triggers), raw);
    hits.reserve(raw.size());
    for (const RawHit& r : raw) {
        // Meshes report every triangle crossed; keep the nearest per collider.
        const bool seen = std::any_of(hits.begin(), hits.end(),
                                      [&](const RaycastHit& h) { return h.collider == colliderOf(r.part); });
        if (!seen) hits.push_back(makeHit(r, origin, length));
    }
    return hits;
}

bool PhysicsWorld::raycastSkipping(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                                   float maxDistance, LayerMask mask, ColliderSkip skip, const void* context,
                                   QueryTriggerInteraction triggers) {
    prepareQuery();
    btVector3 from, to;
    float length;
    if (!rayEnds(origin, direction, maxDistance, from, to, length)) return false;
    struct Ask {
        ColliderSkip skip;
        const void* context;
    } ask{skip, context};
    QueryFilter filter = filterFor(mask, triggers);
    // A part whose collider has gone is left out too: no hit could name it.
    filter.ignorePart = [](const ShapePart& part, const void* a) {
        const Collider* c = colliderOf(&part);
        const auto& asked = *static_cast<const Ask*>(a);
        return !c || asked.skip(*c, c->_body->attached, asked.context);
    };
    filter.ignoreContext = &ask;
    RawHit raw;
    if (!_bullet->rayFirst(from, to, filter, raw)) return false;
    hit = makeHit(raw, origin, length);
    return true;
}

bool PhysicsWorld::sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    prepareQuery();
    btVector3 from, to;
    float length;
    if (!rayEnds(origin, direction, maxDistance, from, to, length) || !(radius > 0.0f)) return false;
    btSphereShape sphere(radius);
    btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    QueryFilter filter = filterFor(mask, triggers);
    filter.skipStartOverlaps = true;  // Bullet is inconsistent there; overlaps answer that question
    RawHit raw;
    if (!_bullet->sweep(sphere, a, b, filter, raw)) return false;
    hit = makeHit(raw, origin, length);
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
    prepareQuery();
    std::vector<Collider*> out;
    if (!(radius > 0.0f)) return out;
    btSphereShape sphere(radius);
    btTransform where = btTransform::getIdentity();
    where.setOrigin(bt::toBt(centre));
    std::vector<ShapePart*> parts;
    _bullet->overlap(sphere, where, filterFor(mask, triggers), parts);
    for (ShapePart* p : parts) out.push_back(colliderOf(p));
    return out;
}

std::vector<Collider*> PhysicsWorld::overlapBox(const Vector3& centre, const Vector3& halfExtents,
                                                const Quaternion& rotation, LayerMask mask,
                                                QueryTriggerInteraction triggers) {
    prepareQuery();
    std::vector<Collider*> out;
    const Vector3 h = glm::abs(halfExtents);
    if (!(h.x > 0.0f && h.y > 0.0f && h.z > 0.0f)) return out;
    btBoxShape box(bt::toBt(h));
    box.setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.5f));
    std::vector<ShapePart*> parts;
    _bullet->overlap(box, bt::toBt(centre, rotation), filterFor(mask, triggers), parts);
    for (ShapePart* p : parts) out.push_back(colliderOf(p));
    return out;
}

}  // namespace zz
