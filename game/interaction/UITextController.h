#pragma once
// The designer's pick-up and refusal texts, kept on the player object. Doors, the flashlight
// manager and the key manager copy a field into a HUD line at the moment they show a message,
// so a text changed at run time shows with the next message.
#include "engine/core/Component.h"
#include <string>

namespace game {

class UITextController : public zz::Component {
    ZZ_COMPONENT(UITextController, zz::Component)

    // The table on the object named "Player", or null.
    static UITextController* ofPlayer(zz::World& world);

    std::string f_Pickup;
    std::string f_NegativeUse;
    std::string b_Pickup;
    std::string b_NegativePickup;
    std::string b_NegativeUse;
    std::string k_Pickup;
    std::string c_Pickup;
    std::string c_NegativeUse;
    std::string d_NegativeUse;
    std::string d_ImpossibleUse;
};

}  // namespace game
