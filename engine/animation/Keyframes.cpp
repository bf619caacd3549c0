/*
 * Evaluates keyframed curves and precomputes the part of each rotation slerp that does not depend
 * on time. An evaluation finds the segment and its factor, then blends the two keys around it; a
 * curve without keys gives zero or the identity rotation. RotationCurve falls back to
 * blendUnprepared() when its key count differs from the one prepare() saw.
 */
#include "engine/animation/Keyframes.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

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
    // Needed for more than speed: at or past the last key findSegment returns the last index with
    // t = 0, and keys[i + 1] would lie beyond the end.
    if (t == 0.0f) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

}  // namespace

void RotationCurve::prepare() {
    _segments.clear();
    _segmentKeys = 1;
    // A single key needs no segment, since its lookups always give t = 0.
    if (keys.size() < 2) return;
    _segments.resize(keys.size() - 1);
    _segmentKeys = keys.size();
    _firstTime = keys.front().time;
    _lastTime = keys.back().time;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        // What slerpKeys and glm::slerp do with the two keys before the time comes in.
        const Quaternion& a = keys[i].value;
        const Quaternion& b = keys[i + 1].value;
        Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
        Quaternion z = bb;
        float cosTheta = glm::dot(a, bb);
        if (cosTheta < 0.0f) {
            z = -bb;
            cosTheta = -cosTheta;
        }
        Segment& s = _segments[i];
        s.from = a;
        s.start = keys[i].time;
        s.end = keys[i + 1].time;
        s.span = keys[i + 1].time - keys[i].time;
        s.to = z;
        // Nearly equal keys have a sine close to zero, which the slerp would divide by, so they
        // are mixed linearly. Keys a quarter turn apart have a cosine of about 0.707, giving an
        // angle of 0.785 and a sine of 0.707.
        s.linear = cosTheta > 1.0f - glm::epsilon<float>();
        if (!s.linear) {
            s.angle = std::acos(cosTheta);
            s.sinAngle = std::sin(s.angle);
        }
    }
}

Quaternion RotationCurve::blendUnprepared(size_t i, float t) const { return slerpKeys(keys[i].value, keys[i + 1].value, t); }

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

Quaternion RotationCurve::evaluate(float time) const {
    if (keys.empty()) return math::identity();
    float t;
    size_t i = detail::findSegment(keys, time, t);
    return blend(i, t);
}

}  // namespace zz
