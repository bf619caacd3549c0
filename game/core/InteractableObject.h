#pragma once
// What every usable object of a level shares: its name, shown once the player has examined
// it, whether a use is refused, and the close-up copy shown in examine mode. The look-and-use
// controller tells the kinds apart by the object's tag; the subclasses carry each kind's data.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <string>

namespace game {

class InteractableObject : public zz::Behaviour {
    ZZ_COMPONENT(InteractableObject, zz::Behaviour)

    std::string ItemName;
    bool Examined = false;
    bool Interactable = false;
    zz::Handle<zz::GameObject> ExaminableObject;

protected:
    // Only the kinds are placed in a level.
    InteractableObject() = default;
};

}  // namespace game
