#pragma once
// Keyframed curves: linear for positions and floats, shortest-arc slerp for rotations.
// Times are seconds in clip time; outside the keys a curve holds its first or last value.
#include "engine/core/Math.h"
#include <vector>

namespace zz {

template <class T>
struct Keyframe {
    float time = 0.0f;
    T value{};
};

class FloatCurve {
public:
    std::vector<Keyframe<float>> keys;

    bool empty() const { return keys.empty(); }
    float evaluate(float time) const;
};

class Vector3Curve {
public:
    std::vector<Keyframe<Vector3>> keys;

    bool empty() const { return keys.empty(); }
    Vector3 evaluate(float time) const;
};

class RotationCurve {
public:
    std::vector<Keyframe<Quaternion>> keys;

    bool empty() const { return keys.empty(); }
    Quaternion evaluate(float time) const;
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
}  // namespace detail

}  // namespace zz
