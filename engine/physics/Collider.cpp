/*
 * Enabling a collider hands it to the scene's PhysicsWorld and disabling withdraws it; a changed
 * setting is passed on only while the body is live. A ray against a single collider first brings
 * the physics world up to date, then tests just this collider's part on the body that owns it, and
 * has the physics world turn the raw result into a RaycastHit.
 */
#include "engine/physics/Collider.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include <atomic>

namespace zz {

namespace {
std::atomic<uint64_t> g_nextOrder{1};
}

ZZ_DEFINE_COMPONENT(Collider) {
    type.field("isTrigger", &Collider::_isTrigger);
    type.field("surface", &Collider::_surface);
}

Collider::Collider() : _body(std::make_unique<ColliderBody>()), _order(g_nextOrder++) {}

// Defaulted here because the header only forward-declares ColliderBody, and unique_ptr needs the
// complete type to delete it.
Collider::~Collider() = default;

void Collider::setIsTrigger(bool trigger) {
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    // Worked out here rather than read from the physics world, which resolves attachments
    // lazily: a navmesh bake right after loading must already see which colliders move.
    if (is<CharacterController>()) return nullptr;
    return getComponentInParent<Rigidbody>();
}

void Collider::onEnable() { world().system<PhysicsWorld>().colliderLive(*this, true); }

void Collider::onDisable() { world().system<PhysicsWorld>().colliderLive(*this, false); }

void Collider::shapeChanged() {
    if (_body->live) world().system<PhysicsWorld>().colliderChanged(*this);
}

bool Collider::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance) const {
    if (!_body->live) return false;
    PhysicsWorld& physics = world().system<PhysicsWorld>();
    // Must come before the owner is read, since attachments are resolved lazily.
    physics.synchronize();
    const BodyProxy* owner = _body->owner;
    if (!owner || !owner->object || !_body->part.shape) return false;
    BulletWorld::fresh(*owner->object);
    const Vector3 dir = math::normalized(direction);
    // The negated comparison refuses a NaN distance as well as zero and negative ones.
    if (dir == Vector3(0.0f) || !(maxDistance > 0.0f)) return false;
    // An infinite distance becomes 1e5, which keeps the ray's end point finite.
    const float length = std::min(maxDistance, 1e5f);
    RawHit raw;
    if (!BulletWorld::rayPart(_body->part, *owner->object, bt::toBt(origin), bt::toBt(origin + dir * length), raw))
        return false;
    hit = physics.makeHit(raw, origin, length);
    return true;
}

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

}  // namespace zz
