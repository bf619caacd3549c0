#pragma once
// Turning the view towards a point as a pad's right stick would: the look deltas ("Mouse X",
// "Mouse Y") that bring the view's yaw and pitch to the point, at most `maxDegrees` a frame,
// through the look's sensitivity.
#include "engine/core/Math.h"

namespace game {

class BotAim {
public:
    BotAim(float xSensitivity, float ySensitivity) : _xSensitivity(xSensitivity), _ySensitivity(ySensitivity) {}

    // Yaw of a direction in degrees, 0 along +z, 90 along +x (a right turn is positive).
    static float yawOf(const zz::Vector3& direction);
    // Pitch of a direction in degrees, positive up.
    static float pitchOf(const zz::Vector3& direction);
    // The signed difference b - a brought into -180..180.
    static float wrap(float degrees);
    // How far off the view is from the point, in degrees.
    static float error(const zz::Vector3& eye, const zz::Vector3& forward, const zz::Vector3& point);

    // The look deltas towards `point`.
    void toward(const zz::Vector3& eye, const zz::Vector3& forward, const zz::Vector3& point, float maxDegrees,
                float& lookX, float& lookY) const;
    // Only the yaw towards `direction`, bringing the pitch back to level.
    void alongFloor(const zz::Vector3& forward, const zz::Vector3& direction, float maxDegrees, float& lookX,
                    float& lookY) const;

private:
    void deltas(float yawError, float pitchError, float maxDegrees, float& lookX, float& lookY) const;

    float _xSensitivity;
    float _ySensitivity;
};

}  // namespace game
