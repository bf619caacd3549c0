/*
 * Registers a component that adds no fields or messages of its own.
 */
#include "game/interaction/HealthBox.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(HealthBox) {}

}  // namespace game
