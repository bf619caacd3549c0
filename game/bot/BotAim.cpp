/*
 * Turns a wanted view direction into look deltas: both aiming methods work out yaw and pitch
 * errors in degrees from direction vectors, and deltas() limits them and divides by the
 * sensitivity. Nothing is remembered between calls, so a large turn is completed by calling again
 * each frame with the new forward.
 */
#include "game/bot/BotAim.h"
#include <algorithm>
#include <cmath>

namespace game {

float BotAim::yawOf(const zz::Vector3& d) { return std::atan2(d.x, d.z) * zz::math::kRadToDeg; }

float BotAim::pitchOf(const zz::Vector3& d) {
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    return std::atan2(d.y, flat) * zz::math::kRadToDeg;
}

float BotAim::wrap(float degrees) {
    // Takes the short way round: from yaw 170 to -170 the difference -340 becomes -160, then 200,
    // and returns 20. Exactly 180 comes back as -180.
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

float BotAim::error(const zz::Vector3& eye, const zz::Vector3& forward, const zz::Vector3& point) {
    return zz::math::angle(forward, point - eye);
}

void BotAim::toward(const zz::Vector3& eye, const zz::Vector3& forward, const zz::Vector3& point, float maxDegrees,
                    float& lookX, float& lookY) const {
    const zz::Vector3 to = point - eye;
    deltas(wrap(yawOf(to) - yawOf(forward)), pitchOf(to) - pitchOf(forward), maxDegrees, lookX, lookY);
}

void BotAim::alongFloor(const zz::Vector3& forward, const zz::Vector3& direction, float maxDegrees, float& lookX,
                        float& lookY) const {
    deltas(wrap(yawOf(direction) - yawOf(forward)), -pitchOf(forward), maxDegrees, lookX, lookY);
}

void BotAim::deltas(float yawError, float pitchError, float maxDegrees, float& lookX, float& lookY) const {
    const float yaw = std::clamp(yawError, -maxDegrees, maxDegrees);
    const float pitch = std::clamp(pitchError, -maxDegrees, maxDegrees);
    // With a sensitivity of 2, a 10 degree step needs a delta of 5; a sensitivity of zero or less
    // leaves that axis still.
    lookX = _xSensitivity > 0.0f ? yaw / _xSensitivity : 0.0f;
    lookY = _ySensitivity > 0.0f ? pitch / _ySensitivity : 0.0f;
}

}  // namespace game
