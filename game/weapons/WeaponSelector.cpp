/*
 * Sets up slots from a plain list of transforms and selects picked weapons by slot number. start
 * hides the weapons, resets ownership to the first slot and begins the first selection; PickWeapon
 * works on the lists sized there.
 */
#include "game/weapons/WeaponSelector.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/weapons/WeaponBase.h"

namespace game {

ZZ_DEFINE_COMPONENT(WeaponSelector) {
    type.field("Weapons", &WeaponSelector::Weapons);
    type.message("PickWeapon", &WeaponSelector::PickWeapon);
}

void WeaponSelector::start() {
    for (const auto& weapon : Weapons)
        if (weapon) weapon->gameObject().setActive(false);
    grenade = 10;
    currentWeapon = 0;
    canswitch = true;
    const size_t count = Weapons.size();
    HaveWeapons.assign(count, false);
    if (count > 0) HaveWeapons[0] = true;
    // Filled only when empty, so values already present survive, whereas HaveWeapons above is
    // reset on each start.
    if (WeaponsAmmo.empty()) WeaponsAmmo.assign(count, 0);
    if (weaponsIcon.empty()) weaponsIcon.assign(count, nullptr);
    // The slot is the place in the list; each selection looks up the weapon on that object.
    for (size_t i = 0; i < count; ++i)
        if (zz::Transform* t = Weapons[i].get())
            if (WeaponBase* weapon = t->gameObject().getComponent<WeaponBase>())
                weapons[static_cast<int>(i)] = weapon;
    startRoutine(selectWeapon(currentWeapon), "selectWeapon");
}

void WeaponSelector::PickWeapon(int id) {
    // The slot indexes per-weapon lists, so with 3 weapons only 0 to 2 pass.
    if (id < 0 || id >= static_cast<int>(Weapons.size())) return;  // no such slot
    setOwned(id);
    // Holds off the next selection by selectInterval from now.
    nextselect = zz::Time::time() + selectInterval;
    switchTo(id);
}

}  // namespace game
