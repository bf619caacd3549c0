#pragma once
#include <algorithm>
#include <cmath>

namespace zz {

// Maps a raw analog reading to an axis value: inside the dead zone it is exactly 0,
// the rest of the travel is stretched to reach exactly +-1 at full deflection,
// so game code may test "== 0" at rest and "== 1" when pushed all the way.
inline float applyDeadZone(float raw, float deadZone) {
    float v = std::clamp(raw, -1.0f, 1.0f);
    float mag = std::fabs(v);
    if (mag <= deadZone) return 0.0f;
    if (deadZone >= 1.0f) return 0.0f;
    float scaled = std::min(1.0f, (mag - deadZone) / (1.0f - deadZone));
    return std::copysign(scaled, v);
}

// A 16-bit SDL axis reading in -1..1; -32768 and 32767 both reach the ends exactly.
inline float normaliseSdlAxis(int value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace zz
