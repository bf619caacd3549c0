/*
 * Runs one layer of an animator's state machine and reports which clips play, at what times and
 * weights. Each advance moves the playing state and any state being faded in, finishes a fade that
 * has run its time, then takes at most one ready transition and tells the listener about states
 * entered, left and updated. collectClips then turns the resulting plays into weighted clips
 * without changing anything. Times are kept normalized to the state's length and are not wrapped,
 * so whole numbers count completed passes. Parameters are shared input, and their revision lets a
 * layer skip conditions it has already found unmet.
 */
#include "engine/animation/StateMachinePlayback.h"
#include <algorithm>
#include <cmath>

namespace zz {

using ParamType = AnimatorControllerParameterType;

void AnimatorParameters::reset(const AnimatorController& controller) {
    values.assign(controller.parameters.size(), {});
    for (size_t i = 0; i < values.size(); ++i) {
        const AnimatorControllerParameter& p = controller.parameters[i];
        values[i].f = p.defaultFloat;
        values[i].i = p.defaultInt;
        values[i].b = p.defaultBool;
    }
    // Raising the revision makes layers look at their conditions again after the values were
    // replaced.
    ++revision;
}

// Picks the two neighbouring children around value and weights them linearly; the thresholds must
// ascend. With thresholds 0, 2 and 6, a value of 3 gives t = (3 - 2) / (6 - 2) = 0.25, so child 1
// weighs 0.75 and child 2 weighs 0.25. Values beyond either end play the end child alone.
BlendTreePair blendTreePair(const AnimatorState& state, float value) {
    const auto& ch = state.children;
    BlendTreePair pair;
    if (ch.empty()) return pair;
    if (value <= ch.front().threshold) {
        pair.first = 0;
        pair.firstWeight = 1.0f;
        return pair;
    }
    if (value >= ch.back().threshold) {
        pair.first = ch.size() - 1;
        pair.firstWeight = 1.0f;
        return pair;
    }
    for (size_t i = 0; i + 1 < ch.size(); ++i) {
        float a = ch[i].threshold, b = ch[i + 1].threshold;
        if (value >= a && value <= b) {
            float t = b > a ? (value - a) / (b - a) : 0.0f;
            pair.first = i;
            pair.firstWeight = 1.0f - t;
            pair.second = i + 1;
            pair.secondWeight = t;
            return pair;
        }
    }
    // A NaN value fails every comparison above and ends here with the default pair.
    return pair;
}

// Spreads the pair over one weight per child, with zero for the children not playing.
void blendTreeWeights(const AnimatorState& state, float value, std::vector<float>& out) {
    const BlendTreePair pair = blendTreePair(state, value);
    out.assign(state.children.size(), 0.0f);
    for (size_t i = 0; i < out.size(); ++i) out[i] = pair.weight(i);
}

float LayerPlayback::stateLength(const AnimatorController& controller, const AnimatorState& state,
                                 const AnimatorParameters& parameters) {
    (void)controller;
    if (state.clip) return state.clip->length;
    if (state.isBlendTree()) {
        // A blend tree lasts the weighted mean of its clips: weights 0.75 and 0.25 on clips of 1
        // and 2 seconds give 1.25 seconds. A zero total becomes one second, because advancePlay
        // divides by this length.
        const BlendTreePair pair = blendTreePair(state, parameters.values[static_cast<size_t>(state.blendParameter)].f);
        float length = 0.0f;
        for (size_t i = 0; i < state.children.size(); ++i) length += pair.weight(i) * state.children[i].clip->length;
        return length > 0.0f ? length : 1.0f;
    }
    return 1.0f;  // an empty state counts one second, so exit times work on it
}

bool LayerPlayback::stateLoops(const AnimatorState& state) {
    if (state.clip) return state.clip->loop;
    // The first child decides for the whole tree, as all children share one normalized time.
    if (state.isBlendTree()) return state.children.front().clip->loop;
    return false;
}

float LayerPlayback::transitionProgress() const {
    if (!inTransition()) return 0.0f;
    // A zero duration counts as finished, which also avoids the division.
    return transitionDuration > 0.0f ? std::clamp(transitionElapsed / transitionDuration, 0.0f, 1.0f) : 1.0f;
}

void LayerPlayback::advancePlay(StatePlay& play, const AnimatorController& controller,
                                const AnimatorControllerLayer& layer, const AnimatorParameters& parameters, float dt,
                                float animatorSpeed) {
    const AnimatorState& state = layer.states[static_cast<size_t>(play.state)];
    float speed = state.speed * animatorSpeed;
    if (state.speedParameter >= 0) speed *= parameters.values[static_cast<size_t>(state.speedParameter)].f;
    // The previous time is kept so that exit times and clip collection see the whole interval
    // covered by this step. For example, dt 0.1 at speed 2 in a state of 0.5 seconds adds 0.4.
    play.previousNormalizedTime = play.normalizedTime;
    play.normalizedTime += dt * speed / stateLength(controller, state, parameters);
}

namespace {
bool exitTimeReached(const AnimatorTransition& t, const StatePlay& play, bool loops) {
    const float e = t.exitTime, now = play.normalizedTime, before = play.previousNormalizedTime;
    // In a looping state an exit time below 1 comes round in every pass. The second test catches a
    // step that jumps over it: with e = 0.9, going from 1.85 to 2.05 leaves a fraction of only
    // 0.05, but floor(1.15) = 1 exceeds floor(0.95) = 0. Otherwise the exit time is absolute, so
    // 2.5 means two and a half passes.
    if (loops && e < 1.0f)
        return now - std::floor(now) >= e || std::floor(now - e) > std::floor(before - e);
    return now >= e;
}

bool transitionReady(const AnimatorTransition& t, const AnimatorController& controller,
                     const AnimatorParameters& parameters, const StatePlay* source, bool sourceLoops) {
    // The exit time and all conditions must hold together. Without a source no exit time can be
    // reached, so such a transition is not ready.
    if (t.hasExitTime && (!source || !exitTimeReached(t, *source, sourceLoops))) return false;
    for (const AnimatorCondition& c : t.conditions) {
        auto p = static_cast<size_t>(c.parameter);
        if (!conditionHolds(c, controller.parameters[p], parameters.values[p])) return false;
    }
    return true;
}
}  // namespace

void LayerPlayback::takeTransition(const AnimatorTransition& t, const AnimatorController& controller,
                                   int layerIndex, AnimatorParameters& parameters, StateListener& listener) {
    // Triggers are used up only by the transition that is taken, and before the listener is
    // called, so one trigger does not fire a second transition.
    for (const AnimatorCondition& c : t.conditions) {
        auto p = static_cast<size_t>(c.parameter);
        if (controller.parameters[p].type == ParamType::Trigger) parameters.setBool(p, false);
    }
    if (inTransition()) {
        // Interrupted: the state being left goes at once, the one being entered becomes the source.
        if (current.entered) listener.stateExited(layerIndex, current.state);
        current = next;
        next = {};
    }
    StatePlay play;
    play.state = t.destination;
    play.normalizedTime = play.previousNormalizedTime = t.offset;
    // Re-entering the playing state: it is left before it is entered again, so behaviours
    // that count their entries stay balanced.
    if (play.state == current.state && current.entered) {
        listener.stateExited(layerIndex, current.state);
        // The old play may still run as the source of the fade; the cleared flag keeps it from
        // being updated or reported as left a second time.
        current.entered = false;
    }
    // Without a fade the old state is left before the new one is entered; with a fade its exit
    // waits until advance completes it.
    if (t.duration <= 0.0f) {
        if (current.entered) listener.stateExited(layerIndex, current.state);
        current = play;
    } else {
        next = play;
        transitionElapsed = 0.0f;
        transitionDuration = t.duration;
    }
    listener.stateEntered(layerIndex, play.state);
}

void LayerPlayback::advance(const AnimatorController& controller, int layerIndex, AnimatorParameters& parameters,
                            float dt, float animatorSpeed, StateListener& listener) {
    const AnimatorControllerLayer& layer = controller.layers[static_cast<size_t>(layerIndex)];
    // The first call enters the default state without spending dt, yet still checks transitions,
    // so that state can be left in the same call.
    if (!started) {
        started = true;
        current = {};
        current.state = layer.defaultState;
        next = {};
        listener.stateEntered(layerIndex, current.state);
    } else {
        advancePlay(current, controller, layer, parameters, dt, animatorSpeed);
        if (inTransition()) {
            advancePlay(next, controller, layer, parameters, dt, animatorSpeed);
            // The absolute speed lets a fade finish even while the animator plays backwards.
            transitionElapsed += dt * std::fabs(animatorSpeed);
            if (transitionElapsed >= transitionDuration) {
                if (current.entered) listener.stateExited(layerIndex, current.state);
                current = next;
                next = {};
            }
        }
    }

    // Transitions from any state are checked first and may interrupt a cross-fade; the
    // playing state's own wait until its cross-fade has finished.
    const AnimatorTransition* chosen = nullptr;
    // If the last look found nothing ready and neither the parameters nor the states have changed,
    // only exit times can make a difference. This relies on every parameter change raising the
    // revision.
    const bool sameAsLastLook = _noneReady && _noneReadyRevision == parameters.revision &&
                                _noneReadyCurrent == current.state && _noneReadyNext == next.state;
    // Any-state transitions never wait for an exit time: unchanged, none of them is ready.
    if (!sameAsLastLook)
        for (const AnimatorTransition& t : layer.anyStateTransitions) {
            // During a fade the state being entered counts as the active one; otherwise a
            // condition that stays true would restart the fade on each call.
            int active = inTransition() ? next.state : current.state;
            if (!t.canTransitionToSelf && t.destination == active) continue;
            if (transitionReady(t, controller, parameters, nullptr, false)) {
                chosen = &t;
                break;
            }
        }
    if (!chosen && !inTransition()) {
        const AnimatorState& state = layer.states[static_cast<size_t>(current.state)];
        bool loops = stateLoops(state);
        // List order is priority: the first ready transition wins.
        for (const AnimatorTransition& t : state.transitions)
            if ((!sameAsLastLook || t.hasExitTime) && transitionReady(t, controller, parameters, &current, loops)) {
                chosen = &t;
                break;
            }
    }
    // Recorded before the listener runs, so a revision raised by a listener call is noticed on the
    // next advance.
    _noneReady = !chosen;
    _noneReadyRevision = parameters.revision;
    _noneReadyCurrent = current.state;
    _noneReadyNext = next.state;
    if (chosen) takeTransition(*chosen, controller, layerIndex, parameters, listener);

    // Updates come after the transition, so a state entered in this call also gets its first
    // update in it.
    if (current.entered) listener.stateUpdated(layerIndex, current.state);
    if (inTransition()) listener.stateUpdated(layerIndex, next.state);
}

// Reports the exit of each state still entered, then resets, so a second stop reports nothing and
// the next advance starts from the default state.
void LayerPlayback::stop(int layerIndex, StateListener& listener) {
    if (started) {
        if (current.state >= 0 && current.entered) listener.stateExited(layerIndex, current.state);
        if (next.state >= 0 && next.entered) listener.stateExited(layerIndex, next.state);
    }
    started = false;
    current = {};
    next = {};
    transitionElapsed = transitionDuration = 0.0f;
    _noneReady = false;
}

void LayerPlayback::collectClips(const AnimatorController& controller, int layerIndex,
                                 const AnimatorParameters& parameters, std::vector<WeightedClip>& out) const {
    out.clear();
    if (!started || current.state < 0) return;
    const AnimatorControllerLayer& layer = controller.layers[static_cast<size_t>(layerIndex)];
    const float progress = transitionProgress();
    // Clip times are the shared normalized time multiplied by each clip's own length, which keeps
    // blended clips of different lengths in step. At progress 0.25, a next state blending 0.75 and
    // 0.25 yields weights 0.1875 and 0.0625 beside the current state's 0.75. A state without clips
    // adds nothing.
    auto add = [&](const StatePlay& play, float weight) {
        if (weight <= 0.0f) return;
        const AnimatorState& state = layer.states[static_cast<size_t>(play.state)];
        if (state.clip) {
            float len = state.clip->length;
            out.push_back({state.clipIndex, weight, play.previousNormalizedTime * len, play.normalizedTime * len});
        } else if (state.isBlendTree()) {
            const BlendTreePair pair =
                blendTreePair(state, parameters.values[static_cast<size_t>(state.blendParameter)].f);
            for (size_t i : {pair.first, pair.second}) {
                // At either end of the thresholds only one child plays and the second slot is
                // unused.
                if (i == BlendTreePair::npos || pair.weight(i) <= 0.0f) continue;
                const BlendTreeChild& c = state.children[i];
                float len = c.clip->length;
                out.push_back({c.clipIndex, weight * pair.weight(i), play.previousNormalizedTime * len,
                               play.normalizedTime * len});
            }
        }
    };
    add(current, 1.0f - progress);
    if (inTransition()) add(next, progress);
}

}  // namespace zz
