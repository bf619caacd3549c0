/*
 * Implements the scalar, vector and rotation helpers, with angles in degrees at the interface and
 * radians inside. Degenerate input is mostly caught before a division or a normalise: normalized()
 * turns a tiny vector into zero, and the rotation builders test for that zero and return the
 * identity. The turning helpers build on each other, rotateTowards() on angle() and slerp().
 */
#include "engine/core/Math.h"
#include <algorithm>
#include <cmath>

namespace zz::math {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = glm::length(d);
    // The zero test matters for a negative maxDistance, where equal points would otherwise divide
    // by zero.
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

// Flooring makes negative input wrap upwards: repeat(-30, 360) is -30 + 360 = 330. The clamp
// catches rounding just outside the range.
float repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

// From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// Relies on the default rounding mode, in which 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

float fractional(float v) { return v - std::floor(v); }

Vector3 normalized(const Vector3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vector3(0);
}

float angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would give NaN.
    float c = std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

Vector3 projectOnPlane(const Vector3& v, const Vector3& normal) {
    float sq = glm::dot(normal, normal);
    if (sq < kEpsilon) return v;
    return v - normal * (glm::dot(v, normal) / sq);
}

float largestComponent(const Vector3& v) { return std::max({v.x, v.y, v.z}); }

Quaternion angleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kDegToRad, normalized(axis));
}

Quaternion euler(float x, float y, float z) {
    return angleAxis(y, kUp) * angleAxis(x, kRight) * angleAxis(z, kForward);
}
Quaternion euler(const Vector3& d) { return euler(d.x, d.y, d.z); }

namespace {
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // A tiny negative angle plus 360 rounds to exactly 360, which must read as 0.
    if (r >= 360.0f) r -= 360.0f;
    return r + 0.0f;  // no negative zero
}
}  // namespace

Vector3 eulerAngles(const Quaternion& qIn) {
    // Inverse of R = Ry(yaw) * Rx(pitch) * Rz(roll).
    Quaternion q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]; with this order row 1 of column 2 is -sin(pitch).
    float sp = std::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    if (std::fabs(sp) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    }
    return {wrap360(pitch * kRadToDeg), wrap360(yaw * kRadToDeg), wrap360(roll * kRadToDeg)};
}

Quaternion lookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    Vector3 f = normalized(forwardIn);
    // After normalized() the squared length is about 1 or exactly 0, so 0.5 separates the two.
    if (glm::dot(f, f) < 0.5f) return identity();
    Vector3 r = glm::cross(upIn, f);
    if (glm::dot(r, r) < 1e-10f) {
        // Looking straight along the up axis: any perpendicular right will do.
        r = glm::cross(std::fabs(f.y) < 0.9f ? kUp : kForward, f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion fromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = normalized(from), b = normalized(to);
    if (glm::dot(a, a) < 0.5f || glm::dot(b, b) < 0.5f) return identity();
    float d = glm::dot(a, b);
    // For opposite vectors the cross product below vanishes and gives no axis, so a half turn
    // about some perpendicular is built instead.
    if (d < -0.999999f) {
        Vector3 axis = glm::cross(kRight, a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kUp, a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    Vector3 c = glm::cross(a, b);
    // 1 + cos and the cross product, once normalised, are the cosine and sine of half the angle.
    // At 90 degrees, w = 1 and |c| = 1 become 0.707 each, the values for 45.
    return glm::normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping one when the dot product is negative takes the
    // shorter arc.
    Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

Quaternion nlerp(const Quaternion& a, const Quaternion& b, float t) {
    t = clamp01(t);
    Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(Quaternion(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                                     a.z + (bb.z - a.z) * t));
}

float angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value makes q and -q count as equal, and the cap keeps acos in its domain.
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float a = angle(from, to);
    if (a <= maxDegrees || a == 0.0f) return to;
    // With 90 degrees to go and 30 allowed, this goes a third of the way.
    return slerp(from, to, maxDegrees / a);
}

}  // namespace zz::math
