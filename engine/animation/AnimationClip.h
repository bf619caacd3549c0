#pragma once
// A keyframed clip: local rotation, position and scale per bone, a root-motion track, named float
// curves (they drive animator parameters while the clip plays) and events that call an
// operation by name at a time. Clips are immutable once loaded and shared between players.
#include "engine/animation/Keyframes.h"
#include "engine/core/Asset.h"
#include "engine/core/Message.h"
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// A rigid pose: rotation, then translation. Root motion is expressed with these.
struct RootPose {
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};

    RootPose operator*(const RootPose& o) const { return {position + rotation * o.position, rotation * o.rotation}; }
    RootPose inverse() const {
        Quaternion inv = glm::conjugate(rotation);
        return {inv * -position, inv};
    }
};

// What a player of a clip keeps between two root-motion lookups: the root pose at the time
// the last one ended (where the next one usually starts) and cursors into the root curves.
struct RootMotionMemo {
    uint32_t timeBits = 0x7fc00000u;  // a NaN: nothing kept yet
    RootPose pose;
    KeyCursor position = 0, rotation = 0;
};

struct BoneTrack {
    // Bone name, a '/' path below the animated object, or "." for the animated object itself.
    std::string bone;
    Vector3Curve position;
    RotationCurve rotation;
    Vector3Curve scale;
};

struct ClipCurve {
    std::string name;  // the animator parameter it drives
    int32_t id = 0;
    FloatCurve curve;
};

struct ClipEvent {
    float time = 0.0f;
    std::string function;
    MessageArg argument;
};

class AnimationClip : public Asset {
public:
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<BoneTrack> tracks;
    Vector3Curve rootPosition;
    RotationCurve rootRotation;
    std::vector<ClipCurve> curves;
    std::vector<ClipEvent> events;  // sorted by time

    bool hasRootMotion() const { return !rootPosition.empty() || !rootRotation.empty(); }
    const BoneTrack* findTrack(std::string_view bone) const;
    const ClipCurve* findCurve(int32_t id) const;

    // Clip time of an unbounded play time: wrapped for looping clips, clamped otherwise.
    float localTime(float playTime) const;

    // The root's movement between two play times (either may be beyond the length and the
    // second may be earlier, for backwards play), in the root's frame at the first time.
    RootPose rootMotion(float fromPlayTime, float toPlayTime) const;
    // The same motion to the bit, sparing the lookups the memo already holds.
    RootPose rootMotion(float fromPlayTime, float toPlayTime, RootMotionMemo& memo) const;

    // Calls f(event) for every event whose time lies in (from, to] of play time, or in
    // [to, from) when playing backwards, once per loop crossed when `looping`. A play that
    // starts at its first end (0 forwards, the length backwards) takes the events right there.
    template <class F>
    void forEachEventBetween(float from, float to, bool looping, F&& f) const;

    // Orders events and checks the data; throws AnimationFileError naming `file`.
    void finish(const std::string& file);

private:
    // The inverse of the root's pose at time 0, which every root lookup starts from: worked
    // out once by finish() (the same operations on the same keys, so the same bits).
    RootPose _rootStartInverse;
    bool _rootStartKnown = false;
    RootPose rootStartInverse() const {
        return _rootStartKnown ? _rootStartInverse : RootPose{rootPosition.evaluate(0.0f), rootRotation.evaluate(0.0f)}.inverse();
    }

    RootPose rootAt(float clipTime) const;
    RootPose rootAt(float clipTime, RootMotionMemo& memo) const;
    RootPose rootAtRemembered(float clipTime, RootMotionMemo& memo) const;
    template <class From, class To>
    RootPose rootMotionWith(float fromPlayTime, float toPlayTime, From&& rootAtFrom, To&& rootAtTo) const;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

template <class F>
void AnimationClip::forEachEventBetween(float from, float to, bool looping, F&& f) const {
    if (events.empty() || from == to || length <= 0.0f) return;
    const bool forward = to > from;
    auto inside = [&](float t) {
        if (forward) return (t > from && t <= to) || (t == from && from == 0.0f);
        return (t < from && t >= to) || (t == from && from == length);
    };
    if (!looping) {
        if (forward)
            for (const ClipEvent& e : events) {
                if (inside(e.time)) f(e);
            }
        else
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (inside(it->time)) f(*it);
        return;
    }
    // Visit the loops in play order so a backwards pass fires in reverse order too.
    const float lo = forward ? from : to, hi = forward ? to : from;
    long first = static_cast<long>(std::floor(lo / length)), last = static_cast<long>(std::floor(hi / length));
    if (last - first > 64) {
        if (forward) first = last - 64;  // a huge jump: only the latest loops matter
        else last = first + 64;
    }
    auto visitLoop = [&](long k) {
        const float base = static_cast<float>(k) * length;
        if (forward) {
            for (const ClipEvent& e : events)
                if (inside(base + e.time)) f(e);
        } else {
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (inside(base + it->time)) f(*it);
        }
    };
    if (forward)
        for (long k = first; k <= last; ++k) visitLoop(k);
    else
        for (long k = last; k >= first; --k) visitLoop(k);
}

}  // namespace zz
