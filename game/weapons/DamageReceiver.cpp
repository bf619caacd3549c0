/*
 * Forwards damage to the CharacterManager instance, passing either the ray hit or this object;
 * with no instance the call does nothing.
 */
#include "game/weapons/DamageReceiver.h"
#include "engine/core/Fields.h"
#include "game/core/CharacterManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(DamageReceiver) {
    // Damage is overloaded, so the cast selects the int version for the message.
    type.message("Damage", static_cast<void (DamageReceiver::*)(int)>(&DamageReceiver::Damage));
}

void DamageReceiver::Damage(const zz::RaycastHit& hit, int damage) {
    if (CharacterManager* character = CharacterManager::instance()) character->DoDamage(hit, damage);
}

void DamageReceiver::Damage(int damage) {
    if (CharacterManager* character = CharacterManager::instance()) character->DoDamage(&gameObject(), damage);
}

}  // namespace game
