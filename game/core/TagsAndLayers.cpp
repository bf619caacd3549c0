// The tags and layers the game's level objects carry, entered in the engine's tables when the
// game library loads, before any scene file is read.
#include "engine/core/Layers.h"

namespace game {
namespace {

constexpr int kPlayerLayer = 8;
constexpr int kAIBodyPartLayer = 9;
constexpr int kVisualAggravatorLayer = 10;
// The zombies' sensor spheres and hand damage volumes: triggers that need not meet ragdoll
// bones or each other, which a scene's physics settings can say.
constexpr int kAITriggerLayer = 11;
// What a sensor perceives that is neither the player's body nor food: the player's footstep,
// jump and gun noise spheres, his flashlight beam and the noises of the level. Off Default so
// the sensors can skip every zombie's capsule around them.
constexpr int kAIStimulusLayer = 12;
// A zombie's destination sphere: it only has to meet its own zombie's capsule (on Default),
// so it cannot share the sensors' layer once they ignore Default.
constexpr int kAITargetTriggerLayer = 13;

const bool g_defined = [] {
    zz::Layers::define(kPlayerLayer, "Player");
    zz::Layers::define(kAIBodyPartLayer, "AI Body Part");
    zz::Layers::define(kVisualAggravatorLayer, "Visual Aggravator");
    zz::Layers::define(kAITriggerLayer, "AI Trigger");
    zz::Layers::define(kAIStimulusLayer, "AI Stimulus");
    zz::Layers::define(kAITargetTriggerLayer, "AI Target Trigger");
    for (const char* tag :
         {"Player", "Flash Light", "AI Sound Emitter", "AI Food", "Head", "Upper Body", "Lower Body", "Ladder",
          "Concrete", "Wood", "Metal", "Grass", "Dirt", "Key", "Flashlight", "FlashlightBattery", "Door", "Paper",
          "Telecamera", "Lamp", "Examine", "PlayAudio", "SecurityCamera", "Food", "Elevator", "Ammo Box",
          "Health Box", "Weapon", "Elevator Card"})
        zz::Tags::define(tag);
    return true;
}();

}  // namespace
}  // namespace game
