#pragma once
// Marks a spare flashlight battery (tag "FlashlightBattery").
#include "game/core/InteractableObject.h"

namespace game {

class FlashlightBattery : public InteractableObject {
    ZZ_COMPONENT(FlashlightBattery, InteractableObject)
};

}  // namespace game
