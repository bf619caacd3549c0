#pragma once
// Vectors, rotations and the scalar helpers the game uses. The world is left-handed:
// +x right, +y up, +z forward; a positive turn about +y turns forward towards right.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

namespace zz {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    Color operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr Vector3 kForward{0, 0, 1};
inline constexpr Vector3 kRight{1, 0, 0};
inline constexpr Vector3 kUp{0, 1, 0};
inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;
inline constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();  // smallest positive float
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
inline constexpr float kLowest = std::numeric_limits<float>::lowest();
inline constexpr float kMax = std::numeric_limits<float>::max();

inline Quaternion identity() { return Quaternion(1, 0, 0, 0); }

float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to 0..1
Vector3 lerp(const Vector3& a, const Vector3& b, float t);
float moveTowards(float current, float target, float maxDelta);
Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDistance);
float deltaAngle(float current, float target);  // signed shortest difference in -180..180
float repeat(float t, float length);
float sign(float v);  // +1 for zero and positive, -1 for negative
int roundHalfEven(float v);
float fractional(float v);

Vector3 normalized(const Vector3& v);  // a zero vector stays zero
float angle(const Vector3& from, const Vector3& to);  // unsigned, degrees 0..180
Vector3 projectOnPlane(const Vector3& v, const Vector3& normal);
float largestComponent(const Vector3& v);

// Rotations. Euler angles in degrees: roll about z first, then pitch about x, then yaw about y.
Quaternion euler(const Vector3& degrees);
Quaternion euler(float x, float y, float z);
Vector3 eulerAngles(const Quaternion& q);  // each in [0, 360)
Quaternion angleAxis(float degrees, const Vector3& axis);
Quaternion lookRotation(const Vector3& forward, const Vector3& up = kUp);
Quaternion fromToRotation(const Vector3& from, const Vector3& to);
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped, shorter arc
Quaternion nlerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float angle(const Quaternion& a, const Quaternion& b);  // degrees

}  // namespace math
}  // namespace zz
