#pragma once
// A key lying in the level (tag "Key"). It opens the one door it names the moment it is
// picked up.
#include "game/core/InteractableObject.h"

namespace game {

class Key : public InteractableObject {
    ZZ_COMPONENT(Key, InteractableObject)

    zz::Handle<zz::GameObject> targetDoor;
};

}  // namespace game
