/*
 * Asks the world, on waking, to keep its object across scene loads.
 */
#include "game/core/Persistent.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace game {

ZZ_DEFINE_COMPONENT(Persistent) {}

void Persistent::awake() { world().dontDestroyOnLoad(&gameObject()); }

}  // namespace game
