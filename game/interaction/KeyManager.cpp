/*
 * Keeps the player's key count and a pick-up message that stays up for two seconds.
 * RaycastController sends AddKey and AddCard to the player as messages. Each sets the text and a
 * flag; update turns the flag into a fade every frame, and the HideMessage routine clears it.
 */
#include "game/interaction/KeyManager.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/interaction/UITextController.h"

namespace game {

ZZ_DEFINE_COMPONENT(KeyManager) {
    type.field("HasKey", &KeyManager::HasKey);
    type.field("Keys", &KeyManager::Keys);
    type.state("_HasKeyText", &KeyManager::_HasKeyText);
    type.message("AddKey", &KeyManager::AddKey);
    type.message("AddCard", &KeyManager::AddCard);
    type.message("RemoveKey", &KeyManager::RemoveKey);
}

void KeyManager::start() {
    _infoText = HudLine::named(world(), "key_picked");
    _TextManager = UITextController::ofPlayer(world());
}

void KeyManager::update() {
    // Recomputed from the count every frame, so a value written to HasKey elsewhere does not last.
    HasKey = Keys > 0;
    if (_HasKeyText) _infoText.fadeIn();
    else _infoText.fadeOut();
}

void KeyManager::AddKey() {
    ++Keys;
    const UITextController* table = _TextManager.get();
    // Without a text table the line is set to an empty string.
    showMessage(table ? table->k_Pickup : std::string());
}

void KeyManager::AddCard() { showMessage("Picked up a Elevator Card!"); }

void KeyManager::RemoveKey() { --Keys; }

void KeyManager::showMessage(const std::string& text) {
    _infoText.setText(text);
    _HasKeyText = true;
    // Only the latest message's timer may hide the line.
    stopRoutine("HideMessage");
    startRoutine(HideMessage(), "HideMessage");
}

zz::Routine KeyManager::HideMessage() {
    co_await zz::waitForSeconds(2.0f);
    _HasKeyText = false;
}

}  // namespace game
