/*
 * Finds the player's selector once at start, then on the player's touch gives it the ammunition
 * and destroys itself.
 */
#include "game/weapons/TriggerClip.h"
#include "engine/core/Fields.h"
#include "game/weapons/PickupTrigger.h"

namespace game {

ZZ_DEFINE_COMPONENT(TriggerClip) {
    type.field("weaponNumber", &TriggerClip::weaponNumber);
    type.field("ammo", &TriggerClip::ammo);
    type.field("player", &TriggerClip::player);
}

void TriggerClip::start() { _selector = pickup::findSelector(world(), player); }

void TriggerClip::onTriggerEnter(zz::Collider& other) {
    weaponselector* selector = pickup::taker(other, _selector);
    // Null for another collider or when start found no selector; the box then stays in the level.
    if (!selector) return;
    selector->PickAmmo(weaponNumber, ammo);
    selector->playSwithSound();
    world().destroy(&gameObject());
}

}  // namespace game
