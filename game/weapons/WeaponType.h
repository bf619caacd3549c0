#pragma once
// The carried slot a weapon or a weapon pick-up occupies; the player carries at most one
// weapon of each real category. The numbers are stored in the preference store and in level
// files, so they are fixed.
#include <cstdint>

namespace game {

enum class WeaponType : int32_t { NONE = 0, MELEE = 1, LIGHT = 2, HEAVY = 3 };

}  // namespace game
