/*
 * Registers the elevator card component, adding no fields or messages.
 */
#include "game/interaction/Card.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(Card) {}

}  // namespace game
