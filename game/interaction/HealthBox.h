#pragma once
// Marks a health box (tag "Health Box"): resting the look on it refills the player's health.
#include "game/core/InteractableObject.h"

namespace game {

class HealthBox : public InteractableObject {
    ZZ_COMPONENT(HealthBox, InteractableObject)
};

}  // namespace game
