#pragma once
// The camera bob of the first-person controller: a curve played by two play heads, one for
// the sideways sway and a faster one for the up-and-down bob, with callbacks fired when a
// play head passes chosen points of the curve (the footsteps hang on the vertical one).
// A plain object owned by its controller; its settings are edited as part of it.
#include "engine/core/AnimationCurve.h"
#include "engine/core/Math.h"
#include <functional>
#include <vector>

namespace zz {
template <class T>
class RecordBuilder;
}

namespace game {

enum class CurveControlledBobCallbackType : int32_t { Horizontal = 0, Vertical = 1 };

using CurveControlledBobCallback = std::function<void()>;

struct CurveControlledBobEvent {
    float Time = 0.0f;
    CurveControlledBobCallback Function;
    CurveControlledBobCallbackType Type = CurveControlledBobCallbackType::Vertical;
};

class CurveControlledBob {
public:
    CurveControlledBob();

    void Initialize();
    void RegisterEventCallback(float time, CurveControlledBobCallback function, CurveControlledBobCallbackType type);
    // Advances the play heads by the current frame time times `speed`, fires the callbacks
    // passed on the way and returns the camera offset.
    zz::Vector3 GetVectorOffset(float speed);

    // One sine-like period over 0..2: the shape used when the designer leaves it alone.
    static zz::AnimationCurve defaultCurve();

    const zz::AnimationCurve& bobcurve() const { return _bobcurve; }
    void setBobcurve(zz::AnimationCurve curve) { _bobcurve = std::move(curve); }
    float xPlayHead() const { return _xPlayHead; }
    float yPlayHead() const { return _yPlayHead; }
    void setPlayHeads(float x, float y);
    float curveEndTime() const { return _curveEndTime; }
    const std::vector<CurveControlledBobEvent>& events() const { return _events; }

    static void declareRecord(zz::RecordBuilder<CurveControlledBob>& r);

private:
    static bool crossed(float prev, float cur, float t);

    zz::AnimationCurve _bobcurve;
    float _horizontalMultiplier = 0.01f;
    float _verticalMultiplier = 0.03f;
    float _verticaltoHorizontalSpeedRatio = 2.0f;
    float _baseInterval = 1.0f;
    float _prevXPlayHead = 0.0f;
    float _prevYPlayHead = 0.0f;
    float _xPlayHead = 0.0f;
    float _yPlayHead = 0.0f;
    float _curveEndTime = 0.0f;
    std::vector<CurveControlledBobEvent> _events;
};

}  // namespace game
