/*
 * Lets harmless food be used only while the player's health is not exactly 100; harmful food keeps
 * its setting.
 */
#include "game/interaction/Food.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"
#include "game/core/CharacterManager.h"
#include <cmath>
#include <limits>

namespace game {

ZZ_DEFINE_COMPONENT(Food) {
    type.field("Harmful", &Food::Harmful);
    type.field("value", &Food::value);
    type.field("Sounds", &Food::Sounds);
    type.field("SoundVolume", &Food::SoundVolume);
}

void Food::update() {
    if (Harmful) return;
    const CharacterManager* player = CharacterManager::instance();
    if (!player) return;
    // The tolerance is so small that only an exact 100 turns it off; at 99.9 the food stays
    // usable.
    Interactable = !(std::abs(player->Health() - 100.0f) < std::numeric_limits<float>::denorm_min());
}

}  // namespace game
