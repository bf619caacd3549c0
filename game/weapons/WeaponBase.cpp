/*
 * Keeps the state common to all weapons and runs two timed routines on it: a reserve refill that
 * lasts while a flag is set, and a noise pulse that switches the player's sound sphere on and off.
 * Both reach the player through a handle and look components up as needed, so a missing player or
 * component skips that step.
 */
#include "game/weapons/WeaponBase.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Sprite.h"
#include "game/core/CharacterManager.h"
#include "game/core/FPSController.h"
#include "game/weapons/weaponselector.h"

namespace game {

ZZ_DEFINE_COMPONENT(WeaponBase) {
    type.field("_id", &WeaponBase::_id);
    type.field("_icon", &WeaponBase::_icon);
    type.field("_isChargable", &WeaponBase::_isChargable);
    type.field("_maxAmmo", &WeaponBase::_maxAmmo);
    type.field("_ammo", &WeaponBase::_ammo);
    type.field("_currentAmmo", &WeaponBase::_currentAmmo);
    type.field("_clipSize", &WeaponBase::_clipSize);
    type.field("_weaponType", &WeaponBase::_weaponType);
    type.field("_player", &WeaponBase::_player);
    type.state("_isFilling", &WeaponBase::_isFilling);
    type.state("_inventory", &WeaponBase::_inventory);
    type.state("_characterController", &WeaponBase::_characterController);
    type.message("StartFillAmmo", &WeaponBase::StartFillAmmo);
    type.message("StopFillAmmo", &WeaponBase::StopFillAmmo);
}

// A derived weapon that overrides awake has to call this one, or its _characterController stays
// null.
void WeaponBase::awake() {
    if (zz::GameObject* player = _player.get()) _characterController = player->getComponent<FPSController>();
}

weaponselector* WeaponBase::inventory() {
    // The result is cached, but a null handle leads to a new lookup, so a selector added after the
    // first call is still found.
    if (!_inventory)
        if (zz::GameObject* player = _player.get()) _inventory = player->getComponent<weaponselector>();
    return _inventory.get();
}

void WeaponBase::StartFillAmmo() {
    if (!_isChargable) return;
    // Set before the routine starts, because the loop in FillAmmo ends at once while the flag is
    // false.
    _isFilling = true;
    startRoutine(FillAmmo(), "FillAmmo");
}

// Only lowers the flag; FillAmmo sees it after its current wait and then clears the HUD's filling
// state itself.
void WeaponBase::StopFillAmmo() { _isFilling = false; }

zz::Routine WeaponBase::FillAmmo() {
    while (_isFilling && _ammo < _maxAmmo) {
        ++_ammo;
        if (weaponselector* selector = inventory()) {
            selector->UpdateCurrentWeaponAmmo(_ammo);
            selector->UpdateFillBullet(true);
        }
        // The wait is half the last frame's time, so the pace of the refill follows the frame
        // rate.
        co_await zz::waitForSeconds(zz::Time::deltaTime() * 0.5f);
    }
    if (_isFilling) _isFilling = false;  // the reserve is full
    if (weaponselector* selector = inventory()) selector->UpdateFillBullet(false);
}

void WeaponBase::fire() { startRoutine(playSoundTrigger(), "playSoundTrigger"); }

namespace {
zz::SphereCollider* gunSound(const zz::Handle<zz::GameObject>& player) {
    zz::GameObject* root = player.get();
    CharacterManager* character = root ? root->getComponent<CharacterManager>() : nullptr;
    return character ? character->gunSoundTrigger() : nullptr;
}
}  // namespace

zz::Routine WeaponBase::playSoundTrigger() {
    if (zz::SphereCollider* sphere = gunSound(_player)) sphere->setEnabled(true);
    co_await zz::waitForSeconds(0.5f);
    // Looked up again: the player may have lost the sphere in the meantime.
    if (zz::SphereCollider* sphere = gunSound(_player)) sphere->setEnabled(false);
}

}  // namespace game
