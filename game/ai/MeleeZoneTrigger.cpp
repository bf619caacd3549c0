#include "game/ai/MeleeZoneTrigger.h"
#include "engine/core/Fields.h"
#include "engine/physics/Collider.h"
#include "game/ai/AIStateMachine.h"
#include "game/core/GameSceneManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(MeleeZoneTrigger) {}

void MeleeZoneTrigger::setInRange(zz::Collider& other, bool inRange) {
    // A zombie's sensor sphere is registered under its id too, and reaches much farther than
    // its body; only solid colliders count as coming within arm's reach.
    if (other.isTrigger()) return;
    GameSceneManager* registry = GameSceneManager::instance();
    if (!registry) return;
    if (AIStateMachine* zombie = registry->GetAIStateMachine(other.instanceId())) zombie->setInMeleeRange(inRange);
}

void MeleeZoneTrigger::onTriggerEnter(zz::Collider& other) { setInRange(other, true); }

void MeleeZoneTrigger::onTriggerExit(zz::Collider& other) { setInRange(other, false); }

}  // namespace game
