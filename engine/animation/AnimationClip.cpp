/*
 * Answers lookups on a clip, maps play time to clip time and works out root motion as the relative
 * pose between two play times. Both rootMotion() forms share rootMotionWith() and differ only in
 * the lookups they pass in; the memo form reuses the pose where the previous motion ended.
 * finish() checks and prepares the data and caches the inverse start pose.
 */
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationFileError.h"
#include <algorithm>
#include <bit>
#include <cmath>

namespace zz {

// The result points into the vector, so it is valid only while the tracks stay unchanged.
const BoneTrack* AnimationClip::findTrack(std::string_view bone) const {
    for (const BoneTrack& t : tracks)
        if (t.bone == bone) return &t;
    return nullptr;
}

const ClipCurve* AnimationClip::findCurve(int32_t id) const {
    for (const ClipCurve& c : curves)
        if (c.id == id) return &c;
    return nullptr;
}

float AnimationClip::localTime(float playTime) const {
    if (length <= 0.0f) return 0.0f;
    if (!loop) return std::clamp(playTime, 0.0f, length);
    // With length 2, play time 5 gives 1, -0.5 gives 1.5 and exactly 2 gives 0.
    float t = playTime - std::floor(playTime / length) * length;
    // Rounding in the line above can land slightly outside the range.
    return std::clamp(t, 0.0f, length);
}

// Expressed relative to the pose at time 0, so a root that does not start at the origin adds no
// movement of its own.
RootPose AnimationClip::rootAt(float clipTime) const {
    RootPose now{rootPosition.evaluate(clipTime), rootRotation.evaluate(clipTime)};
    return rootStartInverse() * now;
}

RootPose AnimationClip::rootAt(float clipTime, RootMotionMemo& memo) const {
    RootPose now{rootPosition.evaluate(clipTime, memo.position), rootRotation.evaluate(clipTime, memo.rotation)};
    return rootStartInverse() * now;
}

// The pose at the time the memo holds is the one worked out then; the same time bit for bit
// gives the same pose.
RootPose AnimationClip::rootAtRemembered(float clipTime, RootMotionMemo& memo) const {
    // Bits are compared, not values: 0.0 and -0.0 count as different, which costs only a fresh
    // lookup.
    if (std::bit_cast<uint32_t>(clipTime) == memo.timeBits) return memo.pose;
    return rootAt(clipTime, memo);
}

template <class From, class To>
RootPose AnimationClip::rootMotionWith(float fromPlayTime, float toPlayTime, From&& rootAtFrom, To&& rootAtTo) const {
    if (!hasRootMotion() || length <= 0.0f || fromPlayTime == toPlayTime) return {};
    // The start is looked up before the end: a memo handed to both is asked for the time the
    // last motion ended before it learns this one's end.
    if (!loop) {
        float a = std::clamp(fromPlayTime, 0.0f, length), b = std::clamp(toPlayTime, 0.0f, length);
        const RootPose from = rootAtFrom(a);
        return from.inverse() * rootAtTo(b);
    }
    // Splits each time into whole loops and a rest. From 1.5 to 4.5 with length 2, the rests are
    // 1.5 and 0.5 with two loops between; the result undoes the pose at 1.5, applies two full
    // cycles, then the pose at 0.5.
    double k0 = std::floor(fromPlayTime / length), k1 = std::floor(toPlayTime / length);
    float u0 = fromPlayTime - static_cast<float>(k0) * length;
    float u1 = toPlayTime - static_cast<float>(k1) * length;
    long loops = static_cast<long>(k1 - k0);
    // Bounds the multiplications below; movement beyond 64 loops is dropped.
    loops = std::clamp(loops, -64L, 64L);
    RootPose whole;
    if (loops != 0) {
        RootPose cycle = rootAt(length);
        // Playing backwards crosses loops the other way, so the cycle is undone.
        RootPose step = loops >= 0 ? cycle : cycle.inverse();
        for (long i = 0; i < std::labs(loops); ++i) whole = whole * step;
    }
    const RootPose from = rootAtFrom(u0);
    const RootPose to = rootAtTo(u1);
    RootPose result = from.inverse() * whole * to;
    // Repeated products let the quaternion drift from unit length.
    result.rotation = glm::normalize(result.rotation);
    return result;
}

RootPose AnimationClip::rootMotion(float fromPlayTime, float toPlayTime) const {
    auto at = [this](float t) { return rootAt(t); };
    return rootMotionWith(fromPlayTime, toPlayTime, at, at);
}

// The memo does not record its clip, so one memo must not be shared between clips.
RootPose AnimationClip::rootMotion(float fromPlayTime, float toPlayTime, RootMotionMemo& memo) const {
    // Either lookup may run first; the memo always pairs a time with its own pose.
    auto from = [&](float t) { return rootAtRemembered(t, memo); };
    auto to = [&](float t) {
        RootPose pose = rootAt(t, memo);
        // Stored for the next call, whose start has the same bits when play continues from this
        // time.
        memo.timeBits = std::bit_cast<uint32_t>(t);
        memo.pose = pose;
        return pose;
    };
    return rootMotionWith(fromPlayTime, toPlayTime, from, to);
}

void AnimationClip::finish(const std::string& file) {
    // Written as a negation so that NaN is rejected too.
    if (!(length > 0.0f)) throw AnimationFileError(file, "length", "must be greater than 0");
    auto checkSorted = [&](const auto& keys, const std::string& place) {
        for (size_t i = 1; i < keys.size(); ++i)
            if (keys[i].time < keys[i - 1].time)
                throw AnimationFileError(file, place + "[" + std::to_string(i) + "]",
                                         "key times must not decrease");
    };
    for (const BoneTrack& t : tracks) {
        checkSorted(t.position.keys, "bones." + t.bone + ".position");
        checkSorted(t.rotation.keys, "bones." + t.bone + ".rotation");
        checkSorted(t.scale.keys, "bones." + t.bone + ".scale");
    }
    checkSorted(rootPosition.keys, "root.position");
    checkSorted(rootRotation.keys, "root.rotation");
    for (const ClipCurve& c : curves) checkSorted(c.curve.keys, "curves." + c.name);
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].time < 0.0f || events[i].time > length)
            throw AnimationFileError(file, "events[" + std::to_string(i) + "].time",
                                     "must lie within the clip's length");
    // A stable sort keeps events with equal times in their given order, which is the order they
    // fire in when playing forwards.
    std::stable_sort(events.begin(), events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    for (BoneTrack& t : tracks) t.rotation.prepare();
    rootRotation.prepare();
    // Lowered first so that the next line evaluates the curves, now prepared, instead of returning
    // a value cached by an earlier finish().
    _rootStartKnown = false;
    _rootStartInverse = rootStartInverse();
    _rootStartKnown = true;
}

}  // namespace zz
