#pragma once
// Marks the elevator card (tag "Elevator Card").
#include "game/core/InteractableObject.h"

namespace game {

class Card : public InteractableObject {
    ZZ_COMPONENT(Card, InteractableObject)
};

}  // namespace game
