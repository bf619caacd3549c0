#pragma once
// A weapon lying in the level, tagged "Weapon": which selector slot it stands for and which
// carried category it fills. The look-and-use controller hands it to the weapon selector when
// the player takes it; the selector also keeps one template of it per droppable weapon.
// It sits with the weapons rather than the other usable objects because the selector, which
// the usable objects already depend on, needs it; like them it is an interactable object.
#include "game/core/InteractableObject.h"
#include "game/weapons/WeaponType.h"

namespace game {

class WeaponPickable : public InteractableObject {
    ZZ_COMPONENT(WeaponPickable, InteractableObject)

    int id() const { return _id; }
    // Named `type` in the level data's vocabulary; `type()` already answers every component's class.
    WeaponType weaponType() const { return _type; }

private:
    int _id = -1;
    WeaponType _type = WeaponType::NONE;
};

}  // namespace game
