#include "engine/animation/Keyframes.h"

namespace zz {

float FloatCurve::evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    float t;
    size_t i = detail::findSegment(keys, time, t);
    if (t == 0.0f) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

Vector3 Vector3Curve::evaluate(float time) const {
    if (keys.empty()) return Vector3(0.0f);
    float t;
    size_t i = detail::findSegment(keys, time, t);
    if (t == 0.0f) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

Quaternion RotationCurve::evaluate(float time) const {
    if (keys.empty()) return math::identity();
    float t;
    size_t i = detail::findSegment(keys, time, t);
    if (t == 0.0f) return keys[i].value;
    return math::slerp(keys[i].value, keys[i + 1].value, t);
}

}  // namespace zz
