#pragma once
// What the rest of the game knows about any weapon the player carries, whatever it does when
// it fires: its identity (also its slot in the weapon selector), its carried-slot category,
// its HUD icon and its ammunition. It also carries the two behaviours all weapons share: the
// refill of the reserve while the player looks at an ammo box, and the half-second noise
// pulse of a shot on the player's gun-sound sphere, which is how zombies hear gunfire.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "game/weapons/WeaponType.h"
#include <memory>

namespace zz {
class GameObject;
class Sprite;
}  // namespace zz

namespace game {

class FPSController;
class weaponselector;

class WeaponBase : public zz::Behaviour {
    ZZ_COMPONENT(WeaponBase, zz::Behaviour)

    int id() const { return _id; }
    int maxAmmo() const { return _maxAmmo; }
    int clipSize() const { return _clipSize; }
    WeaponType weaponType() const { return _weaponType; }
    int ammo() const { return _ammo; }
    void setAmmo(int ammo) { _ammo = ammo; }
    int currentammo() const { return _currentAmmo; }
    void setCurrentammo(int ammo) { _currentAmmo = ammo; }
    bool isFilling() const { return _isFilling; }
    const std::shared_ptr<zz::Sprite>& icon() const { return _icon; }

    // The look-and-use controller starts and stops a refill while the player looks at an
    // ammo box; a weapon that cannot be refilled ignores it.
    virtual void StartFillAmmo();
    virtual void StopFillAmmo();
    virtual zz::Routine FillAmmo();
    // The noise pulse of one shot.
    virtual void fire();
    zz::Routine playSoundTrigger();

protected:
    void awake() override;
    // The selector of the player, looked up the first time it is needed.
    weaponselector* inventory();

    int _id = 0;
    std::shared_ptr<zz::Sprite> _icon;
    bool _isChargable = false;
    int _maxAmmo = 0;
    int _ammo = 0;
    int _currentAmmo = 0;
    int _clipSize = 0;
    WeaponType _weaponType = WeaponType::NONE;
    zz::Handle<zz::GameObject> _player;
    bool _isFilling = false;
    zz::Handle<weaponselector> _inventory;
    zz::Handle<FPSController> _characterController;
};

}  // namespace game
