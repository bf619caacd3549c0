/*
 * Reacts only to a collider whose own object is tagged Player, and does nothing when there is no
 * HUD to tell.
 */
#include "game/core/GameOverTrigger.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/core/MyUIManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(GameOverTrigger) {}

void GameOverTrigger::onTriggerEnter(zz::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (MyUIManager* hud = MyUIManager::Instance()) hud->EndgameTrigger();
}

}  // namespace game
