#pragma once
// Marks an ammunition box (tag "Ammo Box"): resting the look on it refills the current weapon.
#include "game/core/InteractableObject.h"

namespace game {

class AmmoBox : public InteractableObject {
    ZZ_COMPONENT(AmmoBox, InteractableObject)
};

}  // namespace game
