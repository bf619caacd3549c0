/*
 * Casts a randomly spread ray in each physics step and keeps the result, so a shot only applies
 * what the last ray found. fixedUpdate() refreshes the stored hit and the crosshair; fire() and
 * fireMelee() later read that hit, deal the damage and pass an effect to impact(), which spawns it
 * from a pool kept per prefab. The struck collider can vanish between ray and shot, so isHit()
 * must be checked before it is used.
 */
#include "game/weapons/raycastfire.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AIStateMachine.h"
#include "game/core/GameSceneManager.h"
#include "game/weapons/DamageReceiver.h"
#include <cmath>

namespace game {

ZZ_DEFINE_COMPONENT(raycastfire) {
    type.field("normalCross", &raycastfire::normalCross);
    type.field("damagableCross", &raycastfire::damagableCross);
    type.field("force", &raycastfire::force);
    type.field("damage", &raycastfire::damage);
    type.field("range", &raycastfire::range).range(0.0f, 100000.0f);
    type.field("mask", &raycastfire::mask);
    type.field("aiBodyMask", &raycastfire::aiBodyMask);
    type.field("projectilecount", &raycastfire::projectilecount).range(0.0f, 100.0f);
    type.field("inaccuracy", &raycastfire::inaccuracy);
    type.field("impactnormal", &raycastfire::impactnormal);
    type.field("impactconcrete", &raycastfire::impactconcrete);
    type.field("impactwood", &raycastfire::impactwood);
    type.field("impactblood", &raycastfire::impactblood);
    type.field("impactwater", &raycastfire::impactwater);
    type.field("impactmetal", &raycastfire::impactmetal);
    type.field("impactglass", &raycastfire::impactglass);
    type.field("impactmelee", &raycastfire::impactmelee);
    type.field("impactnodecal", &raycastfire::impactnodecal);
    type.field("maxImpacts", &raycastfire::maxImpacts).range(0.0f, 4096.0f);
    type.state("isHit", &raycastfire::_isHit);
    type.message("fire", &raycastfire::fire);
    type.message("fireMelee", &raycastfire::fireMelee);
}

const std::string& raycastfire::SurfaceOf(const zz::Collider& collider) {
    return collider.surface().empty() ? collider.tag() : collider.surface();
}

bool raycastfire::isHit() const { return _isHit && _hitCollider; }

bool raycastfire::IsFlesh(const std::string& s) {
    return s == "flesh" || s == "Head" || s == "Lower Body" || s == "Upper Body";
}

// Kinds are matched exactly, so "Metal" finds nothing. Null means an unknown kind, which gets no
// effect; a non-null result may still point to an empty prefab slot, which impact() turns away.
const std::shared_ptr<zz::Prefab>* raycastfire::impactFor(const std::string& s, bool& flesh) const {
    flesh = false;
    if (s == "Untagged") return &impactnormal;
    if (s == "concrete" || s == "GROUND") return &impactconcrete;
    if (s == "nodecal") return &impactnodecal;
    if (s == "metal") return &impactmetal;
    if (s == "wood") return &impactwood;
    if (s == "water") return &impactwater;
    if (s == "glass") return &impactglass;
    if (IsFlesh(s)) {
        flesh = true;
        return &impactblood;
    }
    return nullptr;
}

void raycastfire::fixedUpdate() { castRay(); }

void raycastfire::castRay() {
    zz::Transform& t = transform();
    const float a = zz::Random::range(-inaccuracy, inaccuracy);
    const float b = zz::Random::range(-inaccuracy, inaccuracy);
    // With inaccuracy at 0.1, each axis strays by up to 0.1 units per unit forward, about 5.7
    // degrees.
    const zz::Vector3 direction = t.forward() + t.up() * a + t.right() * b;
    // Cleared first so that a miss leaves no target. _hit keeps its old contents then and means
    // something only while isHit() is true.
    _isHit = false;
    _hitCollider = nullptr;
    GameSceneManager* registry = GameSceneManager::instance();
    // A zombie's movement capsule only stands for its bulk: bullets pass through it to the
    // body parts inside (or to whatever lies behind when they all miss).
    auto bulkOnly = [registry](const zz::Collider& c, const zz::Rigidbody*) {
        // Without a registry nothing is skipped.
        return registry && registry->GetAIStateMachine(c.instanceId()) && !c.getComponent<DamageReceiver>();
    };
    zz::RaycastHit h;
    if (world().system<zz::PhysicsWorld>().raycastSkipping(t.position(), direction, h, range, mask, bulkOnly)) {
        _hit = h;
        _hitCollider = h.collider;
        _isHit = true;
    }
    refreshCrosshair();
}

void raycastfire::refreshCrosshair() {
    const bool damageable = isHit() && _hitCollider->getComponent<DamageReceiver>();
    if (zz::GameObject* cross = normalCross.get()) cross->setActive(!damageable);
    if (zz::GameObject* cross = damagableCross.get()) cross->setActive(damageable);
}

// No new ray is cast between projectiles, so they share one stored hit: damage 50 with
// projectilecount 3 gives three calls of 50. If one destroys the collider, the rest stop at
// isHit().
void raycastfire::fire() {
    for (int i = 0; i < projectilecount; ++i) firebullet();
}

void raycastfire::firebullet() {
    if (!isHit()) return;
    zz::Collider* struck = _hitCollider.get();
    _hit.rigidbody = struck->attachedRigidbody();  // the body may have gone since the ray
    zz::GameObject& object = struck->gameObject();
    // A receiver gets whole points, halves rounded away from zero (12.5 becomes 13); otherwise the
    // unrounded float goes up the parents.
    if (DamageReceiver* receiver = object.getComponent<DamageReceiver>())
        receiver->Damage(_hit, static_cast<int>(std::lround(damage)));
    else
        object.sendMessageUpwards("Damage", damage);
    // The damage may have destroyed the target, which would leave struck dangling, so this test
    // must come before struck is used again.
    if (!_hitCollider) return;
    bool flesh = false;
    const std::string& surface = SurfaceOf(*struck);
    const std::shared_ptr<zz::Prefab>* effect = impactFor(surface, flesh);
    if (!effect) return;
    if (flesh) object.sendMessageUpwards("hitvector", _hit.point);
    impact(*effect, !flesh);
}

// Uses the same stored ray as fire(), but only below 2 units: 1.9 lands, 2.0 does not. It deals
// one blow whatever projectilecount says, and a surface of unknown kind still gets impactmelee.
void raycastfire::fireMelee() {
    if (!isHit() || !(_hit.distance < 2.0f)) return;
    zz::Collider* struck = _hitCollider.get();
    _hit.rigidbody = struck->attachedRigidbody();
    zz::GameObject& object = struck->gameObject();
    if (DamageReceiver* receiver = object.getComponent<DamageReceiver>())
        receiver->Damage(_hit, static_cast<int>(std::lround(damage)));
    else
        object.sendMessageUpwards("Damage", damage);
    if (!_hitCollider) return;
    const bool flesh = IsFlesh(SurfaceOf(*struck));
    impact(flesh ? impactblood : impactmelee, !flesh);
}

EffectPool* raycastfire::poolOf(const zz::Prefab* effect) {
    auto it = _pools.find(effect);
    return it != _pools.end() ? &it->second : nullptr;
}

void raycastfire::impact(const std::shared_ptr<zz::Prefab>& effect, bool attach) {
    if (!effect) return;
    // The pool is built on a prefab's first impact, and maxImpacts is passed only then.
    auto it = _pools.try_emplace(effect.get(), effect, maxImpacts).first;
    const zz::Vector3 normal = zz::math::normalized(_hit.normal);
    const float spin = static_cast<float>(zz::Random::range(-90, 90));
    // The right-hand rotation acts first and turns the up axis onto the surface normal; the spin
    // then turns about that normal. On a floor with normal (0, 1, 0) only the spin remains.
    const zz::Quaternion rotation =
        zz::math::angleAxis(spin, normal) * zz::math::fromToRotation(zz::Vector3(0.0f, 1.0f, 0.0f), normal);
    // Null for flesh, and also if a message handler has destroyed the collider since the caller's
    // test.
    zz::Transform* carrier = attach && _hitCollider ? &_hitCollider->transform() : nullptr;
    it->second.spawn(world(), _hit.point, rotation, carrier);
}

}  // namespace game
