/*
 * Registers the slot number and carried category as level-data fields.
 */
#include "game/weapons/WeaponPickable.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(WeaponPickable) {
    type.field("_id", &WeaponPickable::_id);
    type.field("_type", &WeaponPickable::_type);
}

}  // namespace game
