#pragma once
// The run-time side of a controller for one animator, as plain data: parameter values and,
// per layer, the playing state, the cross-fade in progress and their times. Advancing a
// layer reports state entries, updates and exits to a listener; it touches no scene object.
#include "engine/animation/AnimatorController.h"
#include <cmath>
#include <vector>

namespace zz {

struct ParameterValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
};

class AnimatorParameters {
public:
    void reset(const AnimatorController& controller);

    // Writes go through these, so that `revision` tells whether any value has changed since
    // it was last looked at (a value equal to the present one is no change).
    void setFloat(size_t p, float v) {
        if (!(values[p].f == v)) ++revision;
        values[p].f = v;
    }
    void setInt(size_t p, int v) {
        if (values[p].i != v) ++revision;
        values[p].i = v;
    }
    void setBool(size_t p, bool v) {
        if (values[p].b != v) ++revision;
        values[p].b = v;
    }

    std::vector<ParameterValue> values;  // read freely, written with the setters above
    uint64_t revision = 0;
};

// One state being played: its index and normalised time (unbounded: 2.5 is half-way through
// the third loop) before and after this pass.
struct StatePlay {
    int state = -1;
    float normalizedTime = 0.0f;
    float previousNormalizedTime = 0.0f;
    bool entered = true;  // its "entered" was reported and its "left" not yet
};

class StateListener {
public:
    virtual ~StateListener() = default;
    virtual void stateEntered(int layer, int state) = 0;
    virtual void stateUpdated(int layer, int state) = 0;
    virtual void stateExited(int layer, int state) = 0;
};

// A clip contributing to a layer's pose in this pass.
struct WeightedClip {
    int clipIndex = -1;
    float weight = 0.0f;
    float previousTime = 0.0f;  // play time in seconds (unbounded)
    float time = 0.0f;
};

class LayerPlayback {
public:
    bool started = false;
    StatePlay current;
    StatePlay next;  // next.state >= 0 while a cross-fade is in progress
    float transitionElapsed = 0.0f;
    float transitionDuration = 0.0f;
    float weight = 1.0f;

    bool inTransition() const { return next.state >= 0; }
    float transitionProgress() const;

    // One pass: start at the entry state if needed, advance times and the cross-fade, take
    // at most one transition, then report updates of every active state.
    void advance(const AnimatorController& controller, int layerIndex, AnimatorParameters& parameters,
                 float dt, float animatorSpeed, StateListener& listener);

    // Reports "left" for every active state and forgets them; the next pass restarts the layer
    // at its entry state.
    void stop(int layerIndex, StateListener& listener);

    // The clips of the active states with their weights (summing to at most 1; empty states
    // contribute nothing) and play times.
    void collectClips(const AnimatorController& controller, int layerIndex, const AnimatorParameters& parameters,
                      std::vector<WeightedClip>& out) const;

    static float stateLength(const AnimatorController& controller, const AnimatorState& state,
                             const AnimatorParameters& parameters);
    static bool stateLoops(const AnimatorState& state);

private:
    // What the last look for a transition found: none, with these states playing, at this
    // revision of the parameters. While neither has changed, the transitions that wait for no
    // exit time are still not ready, and only those that do need looking at.
    bool _noneReady = false;
    uint64_t _noneReadyRevision = 0;
    int _noneReadyCurrent = -1, _noneReadyNext = -1;

    void advancePlay(StatePlay& play, const AnimatorController& controller, const AnimatorControllerLayer& layer,
                     const AnimatorParameters& parameters, float dt, float animatorSpeed);
    void takeTransition(const AnimatorTransition& t, const AnimatorController& controller, int layerIndex,
                        AnimatorParameters& parameters, StateListener& listener);
};

// Weights of the children of a 1D blend tree at a parameter value (linear between the two
// neighbouring thresholds, the end child outside them).
void blendTreeWeights(const AnimatorState& state, float value, std::vector<float>& out);

// The same weights without a list: at most two children weigh anything, `first` and
// `second` (npos when there is none), every other child weighs zero.
struct BlendTreePair {
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t first = npos, second = npos;
    float firstWeight = 0.0f, secondWeight = 0.0f;

    float weight(size_t child) const { return child == first ? firstWeight : child == second ? secondWeight : 0.0f; }
};
BlendTreePair blendTreePair(const AnimatorState& state, float value);

inline bool conditionHolds(const AnimatorCondition& c, const AnimatorControllerParameter& p, const ParameterValue& v) {
    switch (p.type) {
    case AnimatorControllerParameterType::Bool:
    case AnimatorControllerParameterType::Trigger:
        return c.mode == AnimatorConditionMode::IfNot ? !v.b : v.b;
    case AnimatorControllerParameterType::Float:
        if (c.mode == AnimatorConditionMode::Greater) return v.f > c.threshold;
        if (c.mode == AnimatorConditionMode::Less) return v.f < c.threshold;
        return false;
    case AnimatorControllerParameterType::Int: {
        const float value = static_cast<float>(v.i);
        switch (c.mode) {
        case AnimatorConditionMode::Greater: return value > c.threshold;
        case AnimatorConditionMode::Less: return value < c.threshold;
        case AnimatorConditionMode::Equals: return v.i == c.roundedThreshold;
        case AnimatorConditionMode::NotEqual: return v.i != c.roundedThreshold;
        default: return false;
        }
    }
    }
    return false;
}


}  // namespace zz
