#pragma once
// Binds a virtual button of the input layer to named operations, the way UI controls are
// bound: each press of `button` runs every call in `onPress` (target object, component,
// operation and argument). Levels use it for public entries that no code calls, such as the
// player's centre-of-screen blow on "Fire1" while no weapon is carried.
#include "engine/core/Behaviour.h"
#include "engine/ui/UiCall.h"
#include <string>
#include <vector>

namespace game {

class InputButtonCall : public zz::Behaviour {
    ZZ_COMPONENT(InputButtonCall, zz::Behaviour)

    std::string button = "Fire1";
    std::vector<zz::UiCall> onPress;

protected:
    void update() override;
};

}  // namespace game
