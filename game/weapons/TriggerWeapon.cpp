/*
 * Resolves the player's selector at start and, when the player enters, marks the slot owned and
 * destroys itself.
 */
#include "game/weapons/TriggerWeapon.h"
#include "engine/core/Fields.h"
#include "game/weapons/PickupTrigger.h"

namespace game {

ZZ_DEFINE_COMPONENT(TriggerWeapon) {
    type.field("weaponNumber", &TriggerWeapon::weaponNumber);
    type.field("player", &TriggerWeapon::player);
}

void TriggerWeapon::start() { _selector = pickup::findSelector(world(), player); }

void TriggerWeapon::onTriggerEnter(zz::Collider& other) {
    weaponselector* selector = pickup::taker(other, _selector);
    // Nothing is used up when the collider is not the player's or no selector was found.
    if (!selector) return;
    selector->setOwned(weaponNumber);
    selector->playSwithSound();
    world().destroy(&gameObject());
}

}  // namespace game
