/*
 * Switches a melee weapon's collider on and off with the player's attack status and turns a touch
 * into damage. The struck collider leads to its rigid body, whose instance id finds the zombie in
 * the scene registry; a gap in that chain ends the hit without effect.
 */
#include "game/weapons/WeaponDamage.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AIStateMachine.h"
#include "game/core/CharacterManager.h"
#include "game/core/GameSceneManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(WeaponDamage) {}

// Also when it comes on, so that the volume is never armed before its first check.
void WeaponDamage::onEnable() { arm(); }

void WeaponDamage::update() { arm(); }

void WeaponDamage::arm() {
    zz::Collider* volume = _volume.of(&gameObject());
    if (!volume) return;
    CharacterManager* character = CharacterManager::instance();
    // Without a character manager the volume is switched off rather than left as it was.
    volume->setEnabled(character && character->PlayerStatus() == PlayerActionStatus::Attack);
}

void WeaponDamage::onTriggerEnter(zz::Collider& other) {
    if (other.gameObject().layer() != zz::Layers::nameToLayer("AI Body Part")) return;
    GameSceneManager* registry = GameSceneManager::instance();
    zz::Rigidbody* body = other.attachedRigidbody();
    if (!registry || !body) return;
    AIStateMachine* zombie = registry->GetAIStateMachine(body->instanceId());
    if (!zombie) return;
    const zz::Vector3 at = other.transform().position();
    // The second argument points from the weapon to the body part, so it gives the direction of
    // the blow, not normalized.
    zombie->TakeDamage(at, at - transform().position(), kDamage, body, CharacterManager::instance(), 0);
}

}  // namespace game
