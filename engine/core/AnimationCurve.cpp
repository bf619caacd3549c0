/*
 * Stores curve keys in ascending time and blends between the two that surround a requested time.
 * The constructor, addKey, setKeys and recordLoaded all end in sortKeys, because evaluate finds
 * its segment by binary search and takes the first and last keys as the curve's ends.
 */
#include "engine/core/AnimationCurve.h"
#include "engine/core/Fields.h"
#include <algorithm>

namespace zz {

void CurveKey::declareRecord(RecordBuilder<CurveKey>& r) {
    r.field("time", &CurveKey::time);
    r.field("value", &CurveKey::value);
    r.field("inSlope", &CurveKey::inSlope);
    r.field("outSlope", &CurveKey::outSlope);
}

void AnimationCurve::declareRecord(RecordBuilder<AnimationCurve>& r) {
    r.field("keys", &AnimationCurve::_keys);
}

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : _keys(std::move(keys)) { sortKeys(); }

void AnimationCurve::addKey(const CurveKey& key) {
    _keys.push_back(key);
    sortKeys();
}

void AnimationCurve::setKeys(std::vector<CurveKey> keys) {
    _keys = std::move(keys);
    sortKeys();
}

// Stable, so keys sharing a time keep their given order and form a step: the earlier one ends the
// segment on the left, the later one begins the segment on the right.
void AnimationCurve::sortKeys() {
    std::stable_sort(_keys.begin(), _keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

float AnimationCurve::evaluate(float time) const {
    if (_keys.empty()) return 0.0f;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // The last key at or before `time`; keys are few, so a binary search is plenty.
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const CurveKey& k) { return t < k.time; });
    // Relies on the end checks above: with `time` strictly between the first and last key, `next`
    // has a key before it and is not the end.
    const CurveKey& k1 = *next;
    const CurveKey& k0 = *(next - 1);
    const float span = k1.time - k0.time;
    if (span <= 0.0f) return k1.value;
    const float s = (time - k0.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Slopes are per unit of time while s runs from 0 to 1, hence the factor span. From (0, 0)
    // with outSlope 4 to (2, 10) with inSlope 0, time 1 gives 0.125 * 2 * 4 + 0.5 * 10 = 6.
    return h00 * k0.value + h10 * span * k0.outSlope + h01 * k1.value + h11 * span * k1.inSlope;
}

}  // namespace zz
