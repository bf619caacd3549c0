#include "engine/animation/Keyframes.h"
#include <algorithm>

namespace zz {

namespace {
// math::slerp, written out here so that the keyframe lookups need no call into another
// library: the same operations in the same order.
inline Quaternion slerpKeys(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

template <class T>
inline T lerpKeys(const std::vector<Keyframe<T>>& keys, size_t i, float t) {
    if (t == 0.0f) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

inline Quaternion slerpKeys(const std::vector<Keyframe<Quaternion>>& keys, size_t i, float t) {
    if (t == 0.0f) return keys[i].value;
    return slerpKeys(keys[i].value, keys[i + 1].value, t);
}
}  // namespace

float FloatCurve::evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    float t;
    size_t i = detail::findSegment(keys, time, t);
    return lerpKeys(keys, i, t);
}

float FloatCurve::evaluate(float time, KeyCursor& cursor) const {
    if (keys.empty()) return 0.0f;
    float t;
    size_t i = detail::findSegment(keys, time, t, cursor);
    return lerpKeys(keys, i, t);
}

Vector3 Vector3Curve::evaluate(float time) const {
    if (keys.empty()) return Vector3(0.0f);
    float t;
    size_t i = detail::findSegment(keys, time, t);
    return lerpKeys(keys, i, t);
}

Vector3 Vector3Curve::evaluate(float time, KeyCursor& cursor) const {
    if (keys.empty()) return Vector3(0.0f);
    float t;
    size_t i = detail::findSegment(keys, time, t, cursor);
    return lerpKeys(keys, i, t);
}

Quaternion RotationCurve::evaluate(float time) const {
    if (keys.empty()) return math::identity();
    float t;
    size_t i = detail::findSegment(keys, time, t);
    return slerpKeys(keys, i, t);
}

Quaternion RotationCurve::evaluate(float time, KeyCursor& cursor) const {
    if (keys.empty()) return math::identity();
    float t;
    size_t i = detail::findSegment(keys, time, t, cursor);
    return slerpKeys(keys, i, t);
}

}  // namespace zz
