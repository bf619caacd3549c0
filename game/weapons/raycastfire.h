#pragma once
// The shot of a firearm, on a ray-firer object that looks where the player looks. Every
// physics step it casts a slightly randomised ray and keeps the result, switching the
// crosshair between its neutral and its damageable-target form; when the gun fires, the last
// result takes the damage and gets an impact effect chosen by the struck surface.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/weapons/EffectPool.h"
#include <map>
#include <memory>
#include <string>

namespace zz {
class Collider;
class GameObject;
class Prefab;
}  // namespace zz

namespace game {

class raycastfire : public zz::Behaviour {
    ZZ_COMPONENT(raycastfire, zz::Behaviour)

    void fire();
    void firebullet();
    // The physics step's ray: where the firer looks, spread by `inaccuracy`; kept for the shot.
    void castRay();
    void fireMelee();

    // The struck collider's surface kind: its own `surface` setting, else its object's tag.
    static const std::string& SurfaceOf(const zz::Collider& collider);
    // The impact template for a surface kind, and whether it is a living target's.
    const std::shared_ptr<zz::Prefab>* impactFor(const std::string& surface, bool& flesh) const;
    static bool IsFlesh(const std::string& surface);

    // Whether the last physics-step ray struck something that still exists.
    bool isHit() const;
    const zz::RaycastHit& hit() const { return _hit; }
    // The impact pool of one template (for the HUD's debug read-outs and the benchmarks).
    EffectPool* poolOf(const zz::Prefab* effect);

    float force = 500.0f;
    float damage = 50.0f;
    float range = 100.0f;
    zz::LayerMask mask = zz::LayerMask::everything();
    zz::LayerMask aiBodyMask;
    int projectilecount = 1;
    float inaccuracy = 0.1f;
    std::shared_ptr<zz::Prefab> impactnormal, impactconcrete, impactwood, impactblood, impactwater, impactmetal,
        impactglass, impactmelee, impactnodecal;
    // How many copies of each impact may be in the level at once; the oldest is reused after.
    int maxImpacts = 24;

protected:
    void fixedUpdate() override;

private:
    void impact(const std::shared_ptr<zz::Prefab>& effect, bool attach);
    void refreshCrosshair();

    zz::Handle<zz::GameObject> normalCross;
    zz::Handle<zz::GameObject> damagableCross;
    zz::RaycastHit _hit;
    // The struck collider, checked before the stored hit is used: it may have been destroyed
    // since the physics step that found it.
    zz::Handle<zz::Collider> _hitCollider;
    bool _isHit = false;
    std::map<const zz::Prefab*, EffectPool> _pools;
};

}  // namespace game
