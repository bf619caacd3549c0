/*
 * Registers the spare battery component with no fields or messages.
 */
#include "game/interaction/FlashlightBattery.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(FlashlightBattery) {}

}  // namespace game
