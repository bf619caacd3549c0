#pragma once

namespace zz {

// Turns the game time of each frame into a whole number of fixed physics steps,
// carrying the remainder to the next frame.
class FixedStepClock {
public:
    // Longest game time one frame may feed in, so a stall cannot snowball into many steps.
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;

    // Adds the frame's (scaled) game time and returns how many steps are due now.
    int advance(float frameTime, float step) {
        if (step <= 0.0f || frameTime <= 0.0f) return 0;
        if (frameTime > kMaxFrameTime) frameTime = kMaxFrameTime;
        _accumulated += frameTime;
        int steps = 0;
        // A small tolerance keeps 0.02 s frames from drifting into an extra or missing step.
        const float epsilon = step * 1e-4f;
        while (_accumulated + epsilon >= step) {
            _accumulated -= step;
            ++steps;
        }
        if (_accumulated < 0.0f) _accumulated = 0.0f;
        return steps;
    }
    float accumulated() const { return _accumulated; }
    void reset() { _accumulated = 0.0f; }

private:
    float _accumulated = 0.0f;
};

}  // namespace zz
