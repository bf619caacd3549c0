#pragma once
// The simpler weapon selector some levels use instead: the same HUD, inputs, switching and
// messages as `weaponselector`, over a plain list of weapon transforms. It has no drop
// templates, no carried categories and no stored keys, so after a restart only the first
// slot is owned again; a pick-up just owns its slot and selects it. (The fields of the full
// selector that it inherits, the weapon, drop and start lists, are not read.)
#include "game/weapons/weaponselector.h"

namespace zz {
class Transform;
}

namespace game {

class WeaponSelector : public weaponselector {
    ZZ_COMPONENT(WeaponSelector, weaponselector)

    void PickWeapon(int id);

    std::vector<zz::Handle<zz::Transform>> Weapons;

protected:
    void start() override;
};

}  // namespace game
