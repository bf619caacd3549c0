/*
 * Tracks which weapon slots the player owns, swaps the active weapon and feeds the ammo bars and
 * the icon. Key presses and pick-ups both go through switchTo(), which records the old and new
 * slot and starts selectWeapon(), a timed routine that puts one weapon away before showing the
 * other. A slot number serves as index into the ownership, reserve and icon lists and as key into
 * the weapon map, so these must agree. Reserves live here per slot; weapons report changes to
 * them, and update() repaints the bar when a value differs from the last one shown.
 */
#include "game/weapons/weaponselector.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/BulletBar.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/weapons/WeaponBase.h"
#include "game/weapons/WeaponPickable.h"

namespace game {

ZZ_DEFINE_COMPONENT(weaponselector) {
    type.field("_bulletFillBar", &weaponselector::_bulletFillBar);
    type.field("_bulletBar", &weaponselector::_bulletBar);
    type.field("_weaponIcon", &weaponselector::_weaponIcon);
    type.field("_weaponDrop", &weaponselector::_weaponDrop);
    type.field("_weapons", &weaponselector::_weapons);
    type.field("_startWeapons", &weaponselector::_startWeapons);
    type.field("WeaponsAmmo", &weaponselector::WeaponsAmmo);
    type.field("weaponsIcon", &weaponselector::weaponsIcon);
    type.field("selectInterval", &weaponselector::selectInterval).range(0.0f, 60.0f);
    type.field("nextselect", &weaponselector::nextselect);
    type.field("switchsound", &weaponselector::switchsound);
    type.field("myaudioSource", &weaponselector::myaudioSource);
    type.field("AIM", &weaponselector::AIM);
    type.field("hideweapons", &weaponselector::hideweapons);
    type.state("currentWeapon", &weaponselector::currentWeapon);
    type.state("_currentLight", &weaponselector::_currentLight);
    type.state("_currentHeavy", &weaponselector::_currentHeavy);
    type.state("_currentMelee", &weaponselector::_currentMelee);
    type.state("grenade", &weaponselector::grenade);
    type.state("lastGrenade", &weaponselector::lastGrenade);
    type.state("previousWeapon", &weaponselector::previousWeapon);
    type.state("canswitch", &weaponselector::canswitch);
    type.state("oldhideweapons", &weaponselector::oldhideweapons);
    type.state("currentammo", &weaponselector::currentammo);
    type.state("ammoClipSize", &weaponselector::ammoClipSize);
    type.state("oldAmmo", &weaponselector::oldAmmo);
    type.state("oldTotalAmmo", &weaponselector::oldTotalAmmo);
    type.message("DropWeapon", &weaponselector::DropWeapon);
    type.message("showAIM", &weaponselector::showAIM);
    type.message("UpdateFillBullet", &weaponselector::UpdateFillBullet);
    type.message("UpdateCurrentWeaponAmmo", &weaponselector::UpdateCurrentWeaponAmmo);
    type.message("playSwithSound", &weaponselector::playSwithSound);
    // These names match the ones given to startRoutine() below, so change both together.
    type.routine("selectWeapon", &weaponselector::selectWeapon);
    type.routine("hidecurrentWeapon", &weaponselector::hidecurrentWeapon);
    type.routine("unhidecurrentWeapon", &weaponselector::unhidecurrentWeapon);
    type.routine("UpdateClipSize", &weaponselector::UpdateClipSize);
}

WeaponBase* weaponselector::CurrentWeapon() const { return _currentWeapon.get(); }

std::string weaponselector::weaponKey(int slot) { return "Weapon" + std::to_string(slot); }

// A slot outside the list counts as not owned, so callers may pass an unchecked id.
bool weaponselector::owns(int slot) const {
    return slot >= 0 && slot < static_cast<int>(HaveWeapons.size()) && HaveWeapons[static_cast<size_t>(slot)];
}

void weaponselector::setOwned(int slot) {
    if (slot >= 0 && slot < static_cast<int>(HaveWeapons.size())) HaveWeapons[static_cast<size_t>(slot)] = true;
}

// An out-of-range slot reads as 0 rather than -1, because -1 is the value that makes
// refreshAmmoBar() hide the bar.
int weaponselector::reserveOf(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(WeaponsAmmo.size())) return 0;
    return WeaponsAmmo[static_cast<size_t>(slot)];
}

// Null when no weapon has this id or when it has been destroyed. The routines below call it again
// after each wait for that reason, instead of keeping the pointer.
zz::GameObject* weaponselector::weaponObject(int slot) const {
    auto it = weapons.find(slot);
    if (it == weapons.end() || !it->second) return nullptr;
    return &it->second->gameObject();
}

void weaponselector::start() {
    grenade = 10;
    currentWeapon = 0;
    canswitch = true;
    const size_t count = _weapons.size();
    HaveWeapons.assign(count, false);
    // Slot 0 is owned from the start, as the cycling and pick-up code falls back to it.
    if (count > 0) HaveWeapons[0] = true;
    for (size_t i = 0; i < count; ++i) {
        // Weapons all start inactive; selectWeapon() at the end of start() switches on the chosen
        // one.
        if (WeaponBase* weapon = _weapons[i].get()) weapon->gameObject().setActive(false);
        // A missing key reads as -1, so only a stored 1 grants the weapon.
        if (zz::PlayerPrefs::getInt(weaponKey(static_cast<int>(i)), -1) == 1) HaveWeapons[i] = true;
    }
    // -1 stands for an empty category, here and in takeCategory().
    _currentMelee = zz::PlayerPrefs::getInt("CurrentMelee", -1);
    _currentLight = zz::PlayerPrefs::getInt("CurrentLight", -1);
    _currentHeavy = zz::PlayerPrefs::getInt("CurrentHeavy", -1);
    // The level's own loadout fills the categories that no earlier pick-up has claimed.
    for (int slot : _startWeapons) {
        if (slot < 0 || slot >= static_cast<int>(count)) continue;
        HaveWeapons[static_cast<size_t>(slot)] = true;
        WeaponBase* weapon = _weapons[static_cast<size_t>(slot)].get();
        if (!weapon) continue;
        int* category = weapon->weaponType() == WeaponType::MELEE   ? &_currentMelee
                        : weapon->weaponType() == WeaponType::LIGHT ? &_currentLight
                        : weapon->weaponType() == WeaponType::HEAVY ? &_currentHeavy
                                                                    : nullptr;
        // The first start weapon of a type takes an empty category. With slots 2 and 3 both LIGHT
        // and nothing saved, _currentLight becomes 2, while 3 is owned all the same.
        if (category && *category == -1) *category = slot;
    }
    // Filled only when empty, so reserves and icons set up beforehand are kept.
    if (WeaponsAmmo.empty()) WeaponsAmmo.assign(count, 0);
    if (weaponsIcon.empty()) weaponsIcon.assign(count, nullptr);
    for (const auto& drop : _weaponDrop)
        if (drop) weaponsDrop[drop->id()] = drop;
    // Keyed by the weapon's own id, while the ownership list goes by position in _weapons. A
    // weapon's id must therefore equal its index, or cycling would pick one slot and show another.
    for (const auto& weapon : _weapons)
        if (weapon) weapons[weapon->id()] = weapon;
    // The maps must be filled before this, since selectWeapon() finds its objects through them.
    startRoutine(selectWeapon(currentWeapon), "selectWeapon");
}

// Touches the bar only when the loaded rounds or the reserve differ from the values last seen.
// Both are compared before leaving, so a change in each is recorded in the same call.
void weaponselector::refreshAmmoBar() {
    const int reserve = reserveOf(currentWeapon);
    bool refresh = false;
    if (currentammo != oldAmmo) {
        oldAmmo = currentammo;
        refresh = true;
    }
    if (reserve != oldTotalAmmo) {
        oldTotalAmmo = reserve;
        refresh = true;
    }
    zz::BulletBar* bar = _bulletBar.get();
    if (!refresh || !bar) return;
    if (reserve == -1) {
        bar->gameObject().setActive(false);
        return;
    }
    bar->gameObject().setActive(true);
    // The cast keeps the fraction: 6 rounds in a clip of 24 fill 0.25, where integer division
    // would give 0. A clip size of 0 shows an empty bar.
    bar->setFillAmount(ammoClipSize != 0 ? static_cast<float>(currentammo) / static_cast<float>(ammoClipSize) : 0.0f);
    bar->setCurrent(currentammo);
    bar->setMaximum(reserve);
}

// Returning 0 is the wrap-around. With slots 0, 2 and 5 owned, 2 leads to 5 and 5 leads to 0.
int weaponselector::nextOwnedAbove(int slot) const {
    for (int i = slot + 1; i < static_cast<int>(HaveWeapons.size()); ++i)
        if (HaveWeapons[static_cast<size_t>(i)]) return i;
    return 0;
}

// Slot 0 wraps to the highest owned slot. With 0, 2 and 5 owned, 0 leads to 5 and 5 leads to 2; if
// only 0 is owned it returns 0 and switchTo() does nothing more.
int weaponselector::previousOwnedBelow(int slot) const {
    if (slot == 0) {
        for (int i = static_cast<int>(HaveWeapons.size()) - 1; i >= 0; --i)
            if (HaveWeapons[static_cast<size_t>(i)]) return i;
        return 0;
    }
    for (int i = slot - 1; i >= 0; --i)
        if (HaveWeapons[static_cast<size_t>(i)]) return i;
    return 0;
}

void weaponselector::update() {
    refreshAmmoBar();
    const float now = zz::Time::time();
    // The comparison is strict: after a press at 10.0 with an interval of 0.5, the next one counts
    // only once the time is past 10.5.
    const bool mayswitch = now > nextselect && canswitch && !hideweapons;
    if (mayswitch && zz::Input::getButtonDown("NextWeapon")) {
        // The interval starts even when the target turns out to be the current slot. If both
        // buttons go down in one frame, "NextWeapon" wins.
        nextselect = now + selectInterval;
        switchTo(nextOwnedAbove(currentWeapon));
    } else if (mayswitch && zz::Input::getButtonDown("PreviousWeapon")) {
        nextselect = now + selectInterval;
        switchTo(previousOwnedBelow(currentWeapon));
    }
    if (hideweapons != oldhideweapons) {
        if (hideweapons) startRoutine(hidecurrentWeapon(currentWeapon), "hidecurrentWeapon");
        else startRoutine(unhidecurrentWeapon(currentWeapon), "unhidecurrentWeapon");
    }
}

void weaponselector::switchTo(int target) {
    // Must be saved before currentWeapon is overwritten, because selectWeapon() retracts and
    // switches off whatever previousWeapon names.
    previousWeapon = currentWeapon;
    currentWeapon = target;
    if (target == previousWeapon) return;
    playSwithSound();
    startRoutine(selectWeapon(currentWeapon), "selectWeapon");
}

// Gives the old weapon half a second to retract before the swap.
zz::Routine weaponselector::selectWeapon(int index) {
    if (zz::GameObject* old = weaponObject(previousWeapon)) old->broadcastMessage("doRetract");
    co_await zz::waitForSeconds(0.5f);
    // The old weapon goes off before the new one comes on; if both are the same slot, the reverse
    // order would leave it inactive.
    if (zz::GameObject* old = weaponObject(previousWeapon)) old->setActive(false);
    if (zz::GameObject* chosen = weaponObject(index)) {
        chosen->setActive(true);
        chosen->broadcastMessage("doNormal");
    }
    // A slot without a sprite leaves the previous icon on screen.
    if (index >= 0 && index < static_cast<int>(weaponsIcon.size()))
        if (const auto& sprite = weaponsIcon[static_cast<size_t>(index)])
            if (zz::Image* icon = _weaponIcon.get()) icon->setSprite(sprite);
    // Set only after the wait, so CurrentWeapon() and the fill bar still refer to the earlier
    // weapon during the swap. An id without a weapon leaves the handle empty.
    auto it = weapons.find(currentWeapon);
    _currentWeapon = it != weapons.end() ? it->second : zz::Handle<WeaponBase>();
}

// The retract message goes out first, and the object is switched off 0.15 seconds later, since an
// inactive object could not show the movement.
zz::Routine weaponselector::hidecurrentWeapon(int index) {
    zz::GameObject* weapon = weaponObject(index);
    if (weapon) weapon->broadcastMessage("doRetract");
    co_await zz::waitForSeconds(0.15f);
    if (zz::GameObject* still = weaponObject(index)) still->setActive(false);
    oldhideweapons = hideweapons;
}

zz::Routine weaponselector::unhidecurrentWeapon(int index) {
    co_await zz::waitForSeconds(0.15f);
    if (zz::GameObject* weapon = weaponObject(index)) {
        weapon->setActive(true);
        // Sent after setActive(true) so that the weapon is active when it is told to return to its
        // normal pose.
        weapon->broadcastMessage("doNormal");
    }
    oldhideweapons = hideweapons;
}

// slot refers to the category member itself, so the old weapon must be released and dropped before
// the new id overwrites it. With _currentLight at 2 and id 4 picked up, slot 2 is disowned and
// dropped, _currentLight becomes 4, and "Weapon4" = 1 and "CurrentLight" = 4 are stored.
void weaponselector::takeCategory(int& slot, const char* key, int id) {
    if (slot != -1) {
        if (slot >= 0 && slot < static_cast<int>(HaveWeapons.size())) HaveWeapons[static_cast<size_t>(slot)] = false;
        DropWeapon(slot);
    }
    slot = id;
    setOwned(id);
    zz::PlayerPrefs::setInt(weaponKey(id), 1);
    zz::PlayerPrefs::setInt(key, slot);
}

void weaponselector::PickWeapon(WeaponPickable* weapon) {
    if (!weapon) return;
    const int id = weapon->id();
    switch (weapon->weaponType()) {
        case WeaponType::MELEE: takeCategory(_currentMelee, "CurrentMelee", id); break;
        case WeaponType::LIGHT: takeCategory(_currentLight, "CurrentLight", id); break;
        case WeaponType::HEAVY: takeCategory(_currentHeavy, "CurrentHeavy", id); break;
        case WeaponType::NONE: break;
    }
    nextselect = zz::Time::time() + selectInterval;
    // Ownership decides the target: an id outside the list was ignored by setOwned(), and type
    // NONE claims nothing, so an unowned id leads to slot 0.
    switchTo(owns(id) ? id : 0);
}

// Places a copy of the pick-up with this id one unit in front of the selector. Without such a
// template nothing is dropped.
void weaponselector::DropWeapon(int id) {
    auto it = weaponsDrop.find(id);
    if (it == weaponsDrop.end() || !it->second) return;
    const zz::Vector3 at = transform().position() + transform().forward();
    zz::GameObject* copy = world().instantiate(it->second->gameObject(), at, zz::math::identity());
    // The copy is switched on explicitly, so an inactive template still yields a visible pick-up.
    copy->setActive(true);
}

void weaponselector::PickAmmo(int weaponNumber, int amountAmmo) {
    if (weaponNumber < 0 || weaponNumber >= static_cast<int>(WeaponsAmmo.size())) return;
    int& reserve = WeaponsAmmo[static_cast<size_t>(weaponNumber)];
    reserve += amountAmmo;
    if (weaponNumber != currentWeapon) return;
    // Sends the new total, not the amount added, because the gun's pickAmmo() overwrites its
    // count: 30 in reserve plus 15 sends 45. Other weapons are not told.
    if (zz::GameObject* weapon = weaponObject(weaponNumber)) weapon->broadcastMessage("pickAmmo", reserve);
}

void weaponselector::InitCurrentWeaponAmmo(int amountAmmo, int clipSize) {
    if (WeaponsAmmo.empty()) WeaponsAmmo.assign(HaveWeapons.size(), 0);
    // Adds to the reserve instead of replacing it, so ammo collected earlier is kept: 30 already
    // held plus 60 gives 90.
    if (currentWeapon >= 0 && currentWeapon < static_cast<int>(WeaponsAmmo.size()))
        WeaponsAmmo[static_cast<size_t>(currentWeapon)] += amountAmmo;
    startRoutine(UpdateClipSize(clipSize), "UpdateClipSize");
}

// Checks every half second until the bar is active, and only then takes over the size. Without a
// bar it goes straight on.
zz::Routine weaponselector::UpdateClipSize(int clipSize) {
    while (_bulletBar && !_bulletBar->gameObject().activeSelf()) co_await zz::waitForSeconds(0.5f);
    ammoClipSize = clipSize;
    if (zz::BulletBar* bar = _bulletBar.get()) bar->setClipSize(clipSize);
}

// The sprite is also stored for the slot, so selectWeapon() shows it again when the player returns
// to this weapon.
void weaponselector::UpdateIcon(const std::shared_ptr<zz::Sprite>& sprite) {
    if (weaponsIcon.empty()) weaponsIcon.assign(HaveWeapons.size(), nullptr);
    if (currentWeapon >= 0 && currentWeapon < static_cast<int>(weaponsIcon.size()))
        weaponsIcon[static_cast<size_t>(currentWeapon)] = sprite;
    if (zz::Image* icon = _weaponIcon.get()) icon->setSprite(sprite);
}

// Replaces the reserve, unlike InitCurrentWeaponAmmo(), which adds to it. The bar follows at the
// next refreshAmmoBar().
void weaponselector::UpdateCurrentWeaponAmmo(int amountAmmo) {
    if (currentWeapon >= 0 && currentWeapon < static_cast<int>(WeaponsAmmo.size()))
        WeaponsAmmo[static_cast<size_t>(currentWeapon)] = amountAmmo;
}

void weaponselector::UpdateFillBullet(bool isUpdating) {
    zz::BulletBar* bar = _bulletFillBar.get();
    if (!bar) return;
    bar->gameObject().setActive(isUpdating);
    if (!isUpdating) return;
    WeaponBase* weapon = _currentWeapon.get();
    // Testing for a positive maximum avoids a division by zero; the bar otherwise keeps its last
    // fill. 15 rounds of 60 give 0.25.
    if (weapon && weapon->maxAmmo() > 0)
        bar->setFillAmount(static_cast<float>(weapon->ammo()) / static_cast<float>(weapon->maxAmmo()));
}

void weaponselector::showAIM(bool show) {
    if (zz::GameObject* aim = AIM.get()) aim->setActive(show);
}

void weaponselector::playSwithSound() {
    zz::AudioSource* source = myaudioSource.get();
    if (source && switchsound) source->playOneShot(switchsound, 1.0f);
}

}  // namespace game
