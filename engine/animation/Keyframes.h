#pragma once
// Keyframed curves: linear for positions and floats, shortest-arc slerp for rotations.
// Times are seconds in clip time; outside the keys a curve holds its first or last value.
//
// A KeyCursor remembers where the last lookup of a curve landed. Clips are mostly sampled a
// little later in each pass, so a lookup that is handed the cursor tries that segment and the
// next before it searches; it finds the very segment the search would, so the value is the
// same to the bit.
#include "engine/core/Math.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zz {

template <class T>
struct Keyframe {
    float time = 0.0f;
    T value{};
};

using KeyCursor = uint32_t;

class FloatCurve {
public:
    std::vector<Keyframe<float>> keys;

    bool empty() const { return keys.empty(); }
    float evaluate(float time) const;
    float evaluate(float time, KeyCursor& cursor) const;
};

class Vector3Curve {
public:
    std::vector<Keyframe<Vector3>> keys;

    bool empty() const { return keys.empty(); }
    Vector3 evaluate(float time) const;
    Vector3 evaluate(float time, KeyCursor& cursor) const;
};

class RotationCurve {
public:
    std::vector<Keyframe<Quaternion>> keys;

    bool empty() const { return keys.empty(); }
    Quaternion evaluate(float time) const;
    Quaternion evaluate(float time, KeyCursor& cursor) const;

    // Works out once what each segment's slerp needs of its two keys alone (the far key on
    // the near side of the sphere, the angle between them and its sine), so that a lookup
    // computes only what depends on the time: the same operations on the same values, so
    // the same result to the bit. Call it when the keys are final; keys changed afterwards
    // (in number) are looked up the long way.
    void prepare();

private:
    friend struct RotationLanes;  // the pose blender's four-wide lookup of the same segments
    // One cache line holds all a lookup inside the segment reads: its keys' times and values.
    struct alignas(64) Segment {
        Quaternion from;  // the first key
        Quaternion to;    // the second key, or its negation when that is the shorter arc
        float start = 0.0f, end = 0.0f;  // the keys' times
        float span = 0.0f;               // end - start
        float angle = 0.0f;
        float sinAngle = 0.0f;
        bool linear = false;  // the keys are so close that the slerp blends them linearly
    };
    std::vector<Segment> _segments;
    size_t _segmentKeys = 1;  // _segments.size() + 1: the key count the segments were worked out for
    float _firstTime = 0.0f, _lastTime = 0.0f;  // of the keys the segments were worked out for

    Quaternion blend(size_t i, float t) const;
    Quaternion blendUnprepared(size_t i, float t) const;
};

namespace detail {
// Index of the last key at or before time (0 when time precedes every key) and the blend
// factor towards the next key.
template <class T>
inline size_t findSegment(const std::vector<Keyframe<T>>& keys, float time, float& t) {
    size_t lo = 0, hi = keys.size() - 1;
    if (time <= keys.front().time) {
        t = 0.0f;
        return 0;
    }
    if (time >= keys.back().time) {
        t = 0.0f;
        return hi;
    }
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= time) lo = mid;
        else hi = mid;
    }
    float span = keys[hi].time - keys[lo].time;
    t = span > 0.0f ? (time - keys[lo].time) / span : 0.0f;
    return lo;
}

// The same segment as findSegment, found by stepping on from the cursor when time lies a few
// keys after it (a pass later, or a few when the bones were not posed in between). Inside
// the keys that segment is the one key i with keys[i].time <= time < keys[i + 1].time,
// whichever way it is found.
template <class T>
[[gnu::always_inline]] inline size_t findSegment(const std::vector<Keyframe<T>>& keys, float time, float& t,
                                                 KeyCursor& cursor) {
    const size_t n = keys.size();
    if (time <= keys.front().time) {
        t = 0.0f;
        return 0;
    }
    if (time >= keys.back().time) {
        t = 0.0f;
        return n - 1;
    }
    constexpr size_t kSteps = 8;
    size_t lo = cursor;
    if (lo + 1 < n && keys[lo].time <= time) {
        // time < keys.back().time, so the walk ends inside the keys.
        size_t steps = 0;
        while (!(time < keys[lo + 1].time) && steps < kSteps) {
            ++lo;
            ++steps;
        }
        if (!(time < keys[lo + 1].time)) lo = findSegment(keys, time, t);
    } else {
        lo = findSegment(keys, time, t);
    }
    cursor = static_cast<KeyCursor>(lo);
    const size_t hi = lo + 1;
    float span = keys[hi].time - keys[lo].time;
    t = span > 0.0f ? (time - keys[lo].time) / span : 0.0f;
    return lo;
}
}  // namespace detail

// The lookups a pose blend makes for every bone of every pass, inline in the blender's loop.

inline Vector3 Vector3Curve::evaluate(float time, KeyCursor& cursor) const {
    if (keys.empty()) return Vector3(0.0f);
    float t;
    size_t i = detail::findSegment(keys, time, t, cursor);
    if (t == 0.0f) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

inline Quaternion RotationCurve::blend(size_t i, float t) const {
    if (t == 0.0f) return keys[i].value;
    if (_segmentKeys != keys.size()) return blendUnprepared(i, t);
    t = std::clamp(t, 0.0f, 1.0f);
    const Quaternion& x = keys[i].value;
    const Segment& s = _segments[i];
    const Quaternion& z = s.to;
    Quaternion r = s.linear ? Quaternion(glm::mix(x.w, z.w, t), glm::mix(x.x, z.x, t), glm::mix(x.y, z.y, t),
                                         glm::mix(x.z, z.z, t))
                            : (std::sin((1.0f - t) * s.angle) * x + std::sin(t * s.angle) * z) / s.sinAngle;
    return glm::normalize(r);
}

inline Quaternion RotationCurve::evaluate(float time, KeyCursor& cursor) const {
    if (keys.empty()) return math::identity();
    float t;
    size_t i = detail::findSegment(keys, time, t, cursor);
    return blend(i, t);
}

}  // namespace zz
