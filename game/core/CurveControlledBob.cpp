/*
 * Turns a movement speed into a sideways and vertical offset by running two play heads along one
 * repeating curve, and fires callbacks when a head passes their time. Initialize reads the curve's
 * length, at which the heads wrap, so it belongs after any change of the curve and before
 * GetVectorOffset. Each GetVectorOffset call advances and wraps the heads, fires the events on the
 * stretch just covered, samples the curve, and stores the positions for the next call.
 */
#include "game/core/CurveControlledBob.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include <algorithm>

namespace game {

CurveControlledBob::CurveControlledBob() : _bobcurve(defaultCurve()) {}

// One swing up to 1 and down to -1 over a length of 2, with 0 at both ends so that wrapping causes
// no jump.
zz::AnimationCurve CurveControlledBob::defaultCurve() {
    return zz::AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f},
                               {0.5f, 1.0f, 0.0f, 0.0f},
                               {1.0f, 0.0f, 0.0f, 0.0f},
                               {1.5f, -1.0f, 0.0f, 0.0f},
                               {2.0f, 0.0f, 0.0f, 0.0f}});
}

void CurveControlledBob::declareRecord(zz::RecordBuilder<CurveControlledBob>& r) {
    r.field("_bobcurve", &CurveControlledBob::_bobcurve);
    r.field("_horizontalMultiplier", &CurveControlledBob::_horizontalMultiplier);
    r.field("_verticalMultiplier", &CurveControlledBob::_verticalMultiplier);
    r.field("_verticaltoHorizontalSpeedRatio", &CurveControlledBob::_verticaltoHorizontalSpeedRatio);
    r.field("_baseInterval", &CurveControlledBob::_baseInterval);
}

void CurveControlledBob::Initialize() {
    _curveEndTime = _bobcurve.empty() ? 0.0f : _bobcurve.keys().back().time;
    _xPlayHead = _yPlayHead = 0.0f;
    _prevXPlayHead = _prevYPlayHead = 0.0f;
}

// The previous positions move along too, so the jump does not count as distance covered and fires
// no callbacks.
void CurveControlledBob::setPlayHeads(float x, float y) {
    _xPlayHead = _prevXPlayHead = x;
    _yPlayHead = _prevYPlayHead = y;
}

void CurveControlledBob::RegisterEventCallback(float time, CurveControlledBobCallback function,
                                               CurveControlledBobCallbackType type) {
    _events.push_back({time, std::move(function), type});
    // A stable sort keeps events with the same time in the order they were registered.
    std::stable_sort(_events.begin(), _events.end(),
                     [](const CurveControlledBobEvent& a, const CurveControlledBobEvent& b) { return a.Time < b.Time; });
}

// The start is left out and the end included, so an event exactly where a head stops fires once
// and not again on the next call. After a wrap from 1.9 to 0.1, times 1.95 and 0.05 count as
// crossed, 1.0 does not.
bool CurveControlledBob::crossed(float prev, float cur, float t) {
    if (prev < t && t <= cur) return true;
    // The head wrapped round the end of the curve during this call.
    return cur < prev && (prev < t || t <= cur);
}

zz::Vector3 CurveControlledBob::GetVectorOffset(float speed) {
    // The base interval is a divisor and must not be zero; a larger one slows both heads.
    const float advance = zz::Time::deltaTime() * speed / _baseInterval;
    _xPlayHead += advance;
    _yPlayHead += _verticaltoHorizontalSpeedRatio * advance;

    // One subtraction only: a step longer than the curve leaves the head past the end until
    // the next call.
    if (_xPlayHead > _curveEndTime) _xPlayHead -= _curveEndTime;
    if (_yPlayHead > _curveEndTime) _yPlayHead -= _curveEndTime;

    // Callbacks may register further events; walk a snapshot of the list.
    const std::vector<CurveControlledBobEvent> events = _events;
    for (const CurveControlledBobEvent& e : events) {
        const bool vertical = e.Type == CurveControlledBobCallbackType::Vertical;
        const float prev = vertical ? _prevYPlayHead : _prevXPlayHead;
        const float cur = vertical ? _yPlayHead : _xPlayHead;
        if (crossed(prev, cur, e.Time) && e.Function) e.Function();
    }

    const zz::Vector3 offset(_bobcurve.evaluate(_xPlayHead) * _horizontalMultiplier,
                             _bobcurve.evaluate(_yPlayHead) * _verticalMultiplier, 0.0f);
    // Stored last, since the event check above needs the old positions.
    _prevXPlayHead = _xPlayHead;
    _prevYPlayHead = _yPlayHead;
    return offset;
}

}  // namespace game
