#pragma once
// The player's test level (the real player prefab with its pistol and rifle, a floor and, when
// asked, a zombie from the real prefab) with read-outs of the weapon side, and small helpers to
// aim the ray firer and to wait for a gun to be ready.
#include "tests/game/ai/PlayerZombieRig.h"
#include "engine/animation/Animation.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "game/weapons/WeaponPickable.h"
#include <gtest/gtest.h>
#include "game/weapons/genericShooter.h"
#include "game/weapons/raycastfire.h"
#include "game/weapons/weaponselector.h"

namespace weapontest {

using zombietest::setField;

// Any component's designer field, set as a level file would.
inline void set(zz::Component& c, const char* name, const nlohmann::json& value) { setField(c, name, value); }

struct WeaponParts {
    game::weaponselector* selector = nullptr;
    game::genericShooter* pistol = nullptr;
    game::genericShooter* rifle = nullptr;
    game::raycastfire* firer = nullptr;

    template <class Rig>
    void find(Rig& rig) {
        selector = rig.player->template getComponent<game::weaponselector>();
        pistol = rig.child("Main Camera/Weapons/Pistol")->template getComponent<game::genericShooter>();
        rifle = rig.child("Main Camera/Weapons/Rifle")->template getComponent<game::genericShooter>();
        firer = rig.child("Main Camera/Ray Firer")->template getComponent<game::raycastfire>();
    }
    bool playing(const game::genericShooter* gun) const {
        const zz::Animation* a = gun->gameObject().template getComponent<zz::Animation>();
        return a && a->isPlaying();
    }
    // Loads the selected gun, and the selector's record of its reserve with it.
    void load(game::genericShooter* gun, int clip, int reserve) const {
        gun->setCurrentammo(clip);
        gun->setAmmo(reserve);
        selector->UpdateCurrentWeaponAmmo(reserve);
    }
    // The gun's spread set to nothing, so that a test decides where the shots go.
    void steady(game::genericShooter* gun) const {
        set(*gun, "spreadNormal", 0.0f);
        set(*gun, "spreadAim", 0.0f);
        firer->inaccuracy = 0.0f;  // the gun hands its spread over only after the next step
    }
};

// Runs frames until the selected gun is drawn and idle (its draw clip has played).
template <class Rig>
void untilReady(Rig& rig, WeaponParts& parts, game::genericShooter* gun, int limit = 200) {
    for (int i = 0; i < limit; ++i) {
        if (parts.selector->CurrentWeapon() == gun && gun->gameObject().activeInHierarchy() && !parts.playing(gun))
            return;
        rig.frame();
    }
    FAIL() << "the gun never became ready";
}

// Turns the ray firer towards a world point and lets one physics step cast its ray there.
template <class Rig>
void aimAt(Rig& rig, WeaponParts& parts, const zz::Vector3& target) {
    zz::Transform& t = parts.firer->transform();
    t.setRotation(zz::math::lookRotation(zz::math::normalized(target - t.position())));
    rig.frame();
    t.setRotation(zz::math::lookRotation(zz::math::normalized(target - t.position())));
}

struct WeaponRig : playertest::PlayerRig, WeaponParts {
    WeaponRig() : PlayerRig(true) {
        find(*this);
        untilReady(*this, *this, pistol);
    }
};

struct WeaponZombieRig : zombietest::PlayerZombieRig, WeaponParts {
    explicit WeaponZombieRig(zz::Vector3 zombieAt = {0.0f, 0.0f, 1.5f}) : PlayerZombieRig(zombieAt) {
        find(*this);
        untilReady(*this, *this, pistol);
    }
};

// Receives the by-name damage messages, as a crate or a barrel of a level does.
class DamageCounter : public zz::Behaviour {
    ZZ_COMPONENT(DamageCounter, zz::Behaviour)
    void Damage(float amount) {
        total += amount;
        ++calls;
    }
    void hitvector(zz::Vector3 point) {
        lastHitPoint = point;
        ++hitvectors;
    }
    float total = 0.0f;
    int calls = 0;
    int hitvectors = 0;
    zz::Vector3 lastHitPoint{0.0f};
};

}  // namespace weapontest
