#pragma once
// The health bar's label: a fill amount as a whole percentage, halves to the even neighbour
// (a fill of 0.374 reads "37%", 0.625 reads "62%").
#include "engine/core/Math.h"
#include <string>

namespace game {

inline std::string PercentText(float fillAmount) {
    return std::to_string(zz::math::roundHalfEven(fillAmount * 100.0f)) + "%";
}

}  // namespace game
