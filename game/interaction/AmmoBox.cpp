/*
 * Registers the ammunition box component without fields or messages of its own.
 */
#include "game/interaction/AmmoBox.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(AmmoBox) {}

}  // namespace game
