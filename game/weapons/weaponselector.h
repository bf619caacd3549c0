#pragma once
// The player's weapon inventory: a designer-ordered list of weapon objects under the player's
// view, one of them active at a time. It switches between the owned ones on "NextWeapon" and
// "PreviousWeapon" with a put-away and ready sequence, takes weapon and ammunition pick-ups,
// drops the weapon a new pick-up of the same category replaces, remembers the owned weapons
// in the preference store, and drives the HUD's weapon icon, ammunition bar, refill bar and
// crosshair.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <map>
#include <memory>
#include <vector>

namespace zz {
class AudioClip;
class AudioSource;
class BulletBar;
class GameObject;
class Image;
class Sprite;
}  // namespace zz

namespace game {

class WeaponBase;
class WeaponPickable;

class weaponselector : public zz::Behaviour {
    ZZ_COMPONENT(weaponselector, zz::Behaviour)

    // Null until the first selection has finished.
    WeaponBase* CurrentWeapon() const;

    void PickWeapon(WeaponPickable* weapon);
    void PickAmmo(int weaponNumber, int amountAmmo);
    void DropWeapon(int id);
    void InitCurrentWeaponAmmo(int amountAmmo, int clipSize);
    void UpdateIcon(const std::shared_ptr<zz::Sprite>& sprite);
    void UpdateCurrentWeaponAmmo(int amountAmmo);
    zz::Routine UpdateClipSize(int clipSize);
    void UpdateFillBullet(bool isUpdating);
    void showAIM(bool show);
    zz::Routine selectWeapon(int index);
    zz::Routine hidecurrentWeapon(int index);
    zz::Routine unhidecurrentWeapon(int index);
    void playSwithSound();

    // Marks a slot owned without selecting it (the trigger pick-up of a weapon).
    void setOwned(int slot);
    bool owns(int slot) const;
    int weaponCount() const { return static_cast<int>(_weapons.size()); }
    int reserveOf(int slot) const;
    int currentLight() const { return _currentLight; }
    int currentHeavy() const { return _currentHeavy; }
    int currentMelee() const { return _currentMelee; }
    // The preference key that records a slot as picked up.
    static std::string weaponKey(int slot);

    int currentWeapon = 0;
    std::map<int, zz::Handle<WeaponPickable>> weaponsDrop;
    std::map<int, zz::Handle<WeaponBase>> weapons;
    std::vector<bool> HaveWeapons;
    std::vector<int> WeaponsAmmo;
    std::vector<std::shared_ptr<zz::Sprite>> weaponsIcon;
    int grenade = 10;
    float lastGrenade = 0.0f;
    float selectInterval = 2.0f;
    float nextselect = 2.0f;
    int previousWeapon = 0;
    std::shared_ptr<zz::AudioClip> switchsound;
    zz::Handle<zz::AudioSource> myaudioSource;
    bool canswitch = true;
    bool hideweapons = false;
    bool oldhideweapons = false;
    int currentammo = 10;
    int ammoClipSize = 10;
    zz::Handle<zz::GameObject> AIM;
    int oldAmmo = -1;
    int oldTotalAmmo = -1;

protected:
    void start() override;
    void update() override;
    // Previous slot := current, current := target, and the switch when the two differ.
    void switchTo(int target);

private:
    void refreshAmmoBar();
    int nextOwnedAbove(int slot) const;
    int previousOwnedBelow(int slot) const;
    void takeCategory(int& slot, const char* key, int id);
    zz::GameObject* weaponObject(int slot) const;

    zz::Handle<zz::BulletBar> _bulletFillBar;
    zz::Handle<zz::BulletBar> _bulletBar;
    zz::Handle<zz::Image> _weaponIcon;
    std::vector<zz::Handle<WeaponPickable>> _weaponDrop;
    std::vector<zz::Handle<WeaponBase>> _weapons;
    // Slots the player carries from the very start of a level, besides slot 0, each also
    // holding its category until a pick-up of that category replaces it.
    std::vector<int> _startWeapons;
    zz::Handle<WeaponBase> _currentWeapon;
    int _currentLight = -1;
    int _currentHeavy = -1;
    int _currentMelee = 0;
};

}  // namespace game
