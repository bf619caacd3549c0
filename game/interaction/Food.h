#pragma once
// Food the player can eat (tag "Food"): it heals, or, when harmful, hurts once. Wholesome food
// is refused while the player's health is full.
#include "game/core/InteractableObject.h"
#include <memory>
#include <vector>

namespace zz {
class AudioClip;
}

namespace game {

class Food : public InteractableObject {
    ZZ_COMPONENT(Food, InteractableObject)

    bool Harmful = false;
    float value = 0.0f;
    std::vector<std::shared_ptr<zz::AudioClip>> Sounds;
    float SoundVolume = 1.0f;

protected:
    void update() override;
};

}  // namespace game
