/*
 * Registers the key's door reference as a field named targetDoor.
 */
#include "game/interaction/Key.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(Key) { type.field("targetDoor", &Key::targetDoor); }

}  // namespace game
