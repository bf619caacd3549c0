#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationFileError.h"
#include <algorithm>
#include <cmath>

namespace zz {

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
    float t = playTime - std::floor(playTime / length) * length;
    return std::clamp(t, 0.0f, length);
}

RootPose AnimationClip::rootAt(float clipTime) const {
    RootPose start{rootPosition.evaluate(0.0f), rootRotation.evaluate(0.0f)};
    RootPose now{rootPosition.evaluate(clipTime), rootRotation.evaluate(clipTime)};
    return start.inverse() * now;
}

RootPose AnimationClip::rootMotion(float fromPlayTime, float toPlayTime) const {
    if (!hasRootMotion() || length <= 0.0f || fromPlayTime == toPlayTime) return {};
    if (!loop) {
        float a = std::clamp(fromPlayTime, 0.0f, length), b = std::clamp(toPlayTime, 0.0f, length);
        return rootAt(a).inverse() * rootAt(b);
    }
    double k0 = std::floor(fromPlayTime / length), k1 = std::floor(toPlayTime / length);
    float u0 = fromPlayTime - static_cast<float>(k0) * length;
    float u1 = toPlayTime - static_cast<float>(k1) * length;
    RootPose cycle = rootAt(length);
    long loops = static_cast<long>(k1 - k0);
    loops = std::clamp(loops, -64L, 64L);
    RootPose step = loops >= 0 ? cycle : cycle.inverse();
    RootPose whole;
    for (long i = 0; i < std::labs(loops); ++i) whole = whole * step;
    RootPose result = rootAt(u0).inverse() * whole * rootAt(u1);
    result.rotation = glm::normalize(result.rotation);
    return result;
}

void AnimationClip::finish(const std::string& file) {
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
    std::stable_sort(events.begin(), events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
}

}  // namespace zz
