#include "engine/animation/PoseBlender.h"
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zz {

namespace {
glm::vec4 asVec4(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Adds q to a weighted sum of rotations, on the same hemisphere as the reference.
inline void accumulate(glm::vec4& sum, const Quaternion& q, const Quaternion& reference, float w) {
    glm::vec4 v = asVec4(q);
    if (glm::dot(v, asVec4(reference)) < 0.0f) v = -v;
    sum += v * w;
}

inline Quaternion meanOf(const glm::vec4& sum, const Quaternion& fallback) {
    float len = glm::length(sum);
    if (len < 1e-8f) return fallback;
    glm::vec4 n = sum / len;
    return Quaternion(n.w, n.x, n.y, n.z);
}

Quaternion scaled(const Quaternion& q, float w) { return math::slerp(math::identity(), q, w); }
}  // namespace

#if defined(__SSE2__)
// The rotation half of a blend, four floats at a time: each lane does what the scalar code
// does to its component (the same products, sums, quotients and square roots, the dot
// products' pairs added in glm's order), so the pose is the same to the bit, in far fewer
// instructions. Lanes hold x, y, z, w, as quaternions and vec4s lie in memory.
namespace {
using Lanes = __m128;
inline Lanes lanesOf(const Quaternion& q) { return _mm_loadu_ps(&q.x); }
inline Lanes lanesOf(const glm::vec4& v) { return _mm_loadu_ps(&v.x); }
inline Lanes splat(float f) { return _mm_set1_ps(f); }
inline float first(Lanes v) { return _mm_cvtss_f32(v); }
// std::sqrt's value (the same instruction), without its check for a negative argument: a sum
// of squares never is one.
inline float rootOfSquares(float f) { return first(_mm_sqrt_ss(_mm_set_ss(f))); }

// glm::dot of two vec4s: (x + y) + (z + w).
inline float dotVec4(Lanes a, Lanes b) {
    const Lanes p = _mm_mul_ps(a, b);
    const Lanes pairs = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));  // x+y, _, z+w, _
    return first(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// glm::dot of two quaternions: (w + x) + (y + z).
inline float dotQuat(Lanes a, Lanes b) {
    const Lanes p = _mm_mul_ps(a, b);
    const Lanes pairs = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 1, 2, 3)));  // x+w, y+z, _, _
    return first(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1))));
}

// glm::normalize of a quaternion.
inline Lanes normalizeQuat(Lanes q) {
    const float len = rootOfSquares(dotQuat(q, q));
    if (len <= 0.0f) return _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    const float oneOverLen = 1.0f / len;
    return _mm_mul_ps(q, splat(oneOverLen));
}

// -q of a quaternion (each component negated) and -v of a vec4 (glm subtracts it from zero).
inline Lanes negatedQuat(Lanes q) { return _mm_xor_ps(q, splat(-0.0f)); }
inline Lanes negatedVec4(Lanes v) { return _mm_sub_ps(_mm_setzero_ps(), v); }

inline void accumulate(Lanes& sum, Lanes q, Lanes reference, float w) {
    if (dotVec4(q, reference) < 0.0f) q = negatedVec4(q);
    sum = _mm_add_ps(sum, _mm_mul_ps(q, splat(w)));
}

// A bone's rotation taken the whole way from `here` to the mean of its weighted sum: meanOf,
// then the mean on the side of the sphere the slerp would take, normalised.
inline Lanes wholeWayTo(Lanes total, Lanes here) {
    const float len = rootOfSquares(dotVec4(total, total));
    Lanes mean = len < 1e-8f ? here : _mm_div_ps(total, splat(len));
    if (dotQuat(here, mean) < 0.0f) mean = negatedQuat(mean);
    return normalizeQuat(mean);
}
}  // namespace

// RotationCurve::evaluate(time, cursor), the slerp of a prepared segment in lanes.
struct RotationLanes {
    static Lanes evaluate(const RotationCurve& curve, float time, KeyCursor& cursor) {
        const size_t n = curve.keys.size();
        if (n == 0) return lanesOf(math::identity());
        if (curve._segmentKeys != n || n < 2) {
            float t;
            const size_t i = detail::findSegment(curve.keys, time, t, cursor);
            if (t == 0.0f) return lanesOf(curve.keys[i].value);
            return lanesOf(curve.blendUnprepared(i, t));
        }
        // detail::findSegment's steps (the same comparisons of the same times, so the same
        // segment and factor) on the segments, which hold the keys' times: inside the keys a
        // lookup reads one segment.
        if (time <= curve._firstTime) return lanesOf(curve.keys.front().value);
        if (time >= curve._lastTime) return lanesOf(curve.keys.back().value);
        const RotationCurve::Segment* segments = curve._segments.data();
        constexpr size_t kSteps = 8;
        size_t lo = cursor;
        if (lo + 1 < n && segments[lo].start <= time) {
            size_t steps = 0;
            while (!(time < segments[lo].end) && steps < kSteps) {
                ++lo;
                ++steps;
            }
            if (!(time < segments[lo].end)) {
                float unused;
                lo = detail::findSegment(curve.keys, time, unused);
            }
        } else {
            float unused;
            lo = detail::findSegment(curve.keys, time, unused);
        }
        cursor = static_cast<KeyCursor>(lo);
        const RotationCurve::Segment& s = segments[lo];
        float t = s.span > 0.0f ? (time - s.start) / s.span : 0.0f;
        if (t == 0.0f) return lanesOf(s.from);
        t = std::clamp(t, 0.0f, 1.0f);
        if (s.linear)  // glm::mix of each component: x * (1 - t) + z * t
            return normalizeQuat(_mm_add_ps(_mm_mul_ps(lanesOf(s.from), splat(1.0f - t)),
                                            _mm_mul_ps(lanesOf(s.to), splat(t))));
        const float a = std::sin((1.0f - t) * s.angle), b = std::sin(t * s.angle);
        const Lanes r = _mm_div_ps(_mm_add_ps(_mm_mul_ps(lanesOf(s.from), splat(a)),
                                              _mm_mul_ps(lanesOf(s.to), splat(b))),
                                   splat(s.sinAngle));
        return normalizeQuat(r);
    }
};
#endif

void PoseBlender::prepareCursors(const AnimatorController& controller) {
    _cursors.assign(controller.cursorCount, 0);
    _rootMemos.assign(controller.clips.size(), {});
    _cursorsFor = &controller;
}

struct PoseBlender::Scratch {
    std::vector<BonePose> pose;
    std::vector<BoneSum> sums;
    std::vector<float> curves, curveSum, curveWeight;
};

PoseBlender::Scratch& PoseBlender::scratch() {
    static thread_local Scratch s;
    return s;
}

const std::vector<BonePose>& PoseBlender::pose() const {
    static const std::vector<BonePose> none;
    return _scratch ? _scratch->pose : none;
}

const std::vector<float>& PoseBlender::curveValues() const {
    static const std::vector<float> none;
    return _scratch ? _scratch->curves : none;
}

void PoseBlender::begin(const AnimatorController& controller, const std::vector<BonePose>& rest, bool bones) {
    if (_cursorsFor != &controller) prepareCursors(controller);
    Scratch& s = scratch();
    _scratch = &s;
    _bones = bones;
    if (bones) s.pose.assign(rest.begin(), rest.end());
    _root = {};
    _scratch->curves.resize(controller.drivenParameters.size());
    for (size_t i = 0; i < _scratch->curves.size(); ++i)
        _scratch->curves[i] = controller.parameters[static_cast<size_t>(controller.drivenParameters[i])].defaultFloat;
}

void PoseBlender::addLayer(const AnimatorController& controller, int layerIndex, float layerWeight,
                           const std::vector<WeightedClip>& clips) {
    if (layerWeight <= 0.0f || clips.empty()) return;
    _scratch->curveSum.assign(_scratch->curves.size(), 0.0f);
    _scratch->curveWeight.assign(_scratch->curves.size(), 0.0f);
    const AnimatorControllerLayer& layer = controller.layers[static_cast<size_t>(layerIndex)];
    if (layer.blending == AnimatorLayerBlendingMode::Additive) addAdditive(controller, layer, layerWeight, clips);
    else addOverride(controller, layerIndex, layerWeight, clips);
}

void PoseBlender::addOverride(const AnimatorController& controller, int layerIndex, float layerWeight,
                              const std::vector<WeightedClip>& clips) {
    const AnimatorControllerLayer& layer = controller.layers[static_cast<size_t>(layerIndex)];
    glm::vec4 rootRotation(0.0f);
    Vector3 rootPosition(0.0f);
    float clipWeight = 0.0f;
    // One track's share of its bone's sums, the reference being the bone's pose beneath.
    // c: the track's position cursor; its rotation and scale cursors lie `n` and 2n further.
    auto addTrack = [](BoneSum& sum, const BoneTrack& track, uint8_t parts, KeyCursor* c, size_t n, float t, float w,
                       const Quaternion& reference) {
        if (parts & LayerTrack::kPosition) {
            sum.position += track.position.evaluate(t, c[0]) * w;
            sum.positionWeight += w;
        }
        if (parts & LayerTrack::kRotation) {
#if defined(__SSE2__)
            Lanes rotation = lanesOf(sum.rotation);
            accumulate(rotation, RotationLanes::evaluate(track.rotation, t, c[n]), lanesOf(reference), w);
            _mm_storeu_ps(&sum.rotation.x, rotation);
#else
            accumulate(sum.rotation, track.rotation.evaluate(t, c[n]), reference, w);
#endif
            sum.rotationWeight += w;
        }
        if (parts & LayerTrack::kScale) {
            sum.scale += track.scale.evaluate(t, c[2 * n]) * w;
            sum.scaleWeight += w;
        }
    };
    // The layer's influence on one bone: from the pose beneath towards the mean of its sums.
    auto finishBone = [layerWeight](BonePose& pose, const BoneSum& sum) {
        if (sum.positionWeight > 0.0f) {
            Vector3 mean = sum.position / sum.positionWeight;
            pose.position = math::lerp(pose.position, mean, layerWeight * sum.positionWeight);
        }
        if (sum.rotationWeight > 0.0f) {
            const float influence = layerWeight * sum.rotationWeight;
            // The whole way (a full-weight layer over its clips, the usual case) needs no
            // trigonometry: the mean itself, on the side of the sphere the slerp would take.
            if (influence >= 1.0f) {
#if defined(__SSE2__)
                _mm_storeu_ps(&pose.rotation.x, wholeWayTo(lanesOf(sum.rotation), lanesOf(pose.rotation)));
#else
                Quaternion mean = meanOf(sum.rotation, pose.rotation);
                pose.rotation = glm::normalize(glm::dot(pose.rotation, mean) < 0.0f ? -mean : mean);
#endif
            } else {
                pose.rotation = math::slerp(pose.rotation, meanOf(sum.rotation, pose.rotation), influence);
            }
        }
        if (sum.scaleWeight > 0.0f)
            pose.scale = math::lerp(pose.scale, sum.scale / sum.scaleWeight, layerWeight * sum.scaleWeight);
    };
    // A layer playing one clip (no cross-fade, no blend), each bone animated by one track:
    // each bone's sums are that track's alone, so the bone is finished as soon as they are
    // made, with no sums kept for every bone.
    const bool oneByOne = _bones && clips.size() == 1 && controller.tracksOf(layerIndex, clips[0].clipIndex).onePerBone;
    if (_bones && !oneByOne) _scratch->sums.assign(_scratch->pose.size(), BoneSum{});
    for (const WeightedClip& wc : clips) {
        const AnimationClip& clip = *controller.clips[static_cast<size_t>(wc.clipIndex)];
        const float t = clip.localTime(wc.time);
        const float w = wc.weight;
        KeyCursor* cursor = cursorsOf(controller, wc.clipIndex);
        const size_t n = clip.tracks.size();
        if (oneByOne)
            for (const LayerTrack& step : controller.tracksOf(layerIndex, wc.clipIndex).tracks) {
                BonePose& pose = _scratch->pose[step.bone];
#if defined(__SSE2__)
                // A rotation alone, the whole way (the usual bone): its sum and mean kept in lanes.
                if (step.parts == LayerTrack::kRotation && layerWeight * (0.0f + w) >= 1.0f) {
                    const Lanes here = lanesOf(pose.rotation);
                    Lanes total = _mm_setzero_ps();
                    accumulate(total, RotationLanes::evaluate(clip.tracks[step.track].rotation, t, cursor[n + step.track]),
                               here, w);
                    _mm_storeu_ps(&pose.rotation.x, wholeWayTo(total, here));
                    continue;
                }
#endif
                BoneSum sum;
                addTrack(sum, clip.tracks[step.track], step.parts, cursor + step.track, n, t, w, pose.rotation);
                finishBone(pose, sum);
            }
        else if (_bones)
            for (const LayerTrack& step : controller.tracksOf(layerIndex, wc.clipIndex).tracks)
                addTrack(_scratch->sums[step.bone], clip.tracks[step.track], step.parts, cursor + step.track, n, t, w,
                         _scratch->pose[step.bone].rotation);
        const std::vector<int>& slots = controller.clipCurveSlots[static_cast<size_t>(wc.clipIndex)];
        KeyCursor* curveCursor = cursor + 3 * n;
        for (size_t i = 0; i < clip.curves.size(); ++i) {
            if (slots[i] < 0) continue;
            _scratch->curveSum[static_cast<size_t>(slots[i])] +=
                clip.curves[i].curve.evaluate(t, curveCursor[i]) * wc.weight;
            _scratch->curveWeight[static_cast<size_t>(slots[i])] += wc.weight;
        }
        if (layer.mask.empty()) {
            RootPose m = clip.rootMotion(wc.previousTime, wc.time, _rootMemos[static_cast<size_t>(wc.clipIndex)]);
            rootPosition += m.position * wc.weight;
            accumulate(rootRotation, m.rotation, math::identity(), wc.weight);
            clipWeight += wc.weight;
        }
    }
    if (_bones && !oneByOne)
        for (size_t b = 0; b < _scratch->pose.size(); ++b) finishBone(_scratch->pose[b], _scratch->sums[b]);
    std::vector<float>& curves = _scratch->curves;
    const std::vector<float>& curveSum = _scratch->curveSum;
    const std::vector<float>& curveWeight = _scratch->curveWeight;
    for (size_t c = 0; c < curves.size(); ++c)
        if (curveWeight[c] > 0.0f)
            curves[c] = math::lerp(curves[c], curveSum[c] / curveWeight[c], layerWeight * curveWeight[c]);
    if (clipWeight > 0.0f) {
        // Clips without a root track stand still, so they count with no motion.
        float influence = layerWeight * clipWeight;
        Vector3 mean = rootPosition / clipWeight;
        Quaternion meanRotation = meanOf(rootRotation, math::identity());
        _root.position = math::lerp(_root.position, mean, influence);
        _root.rotation = math::slerp(_root.rotation, meanRotation, influence);
    }
}

void PoseBlender::addAdditive(const AnimatorController& controller, const AnimatorControllerLayer& layer,
                              float layerWeight, const std::vector<WeightedClip>& clips) {
    Vector3 rootPosition(0.0f);
    Quaternion rootRotation = math::identity();
    for (const WeightedClip& wc : clips) {
        const AnimationClip& clip = *controller.clips[static_cast<size_t>(wc.clipIndex)];
        const std::vector<int>& bones = controller.clipTrackBones[static_cast<size_t>(wc.clipIndex)];
        const float t = clip.localTime(wc.time);
        const float w = wc.weight * layerWeight;
        KeyCursor* cursor = cursorsOf(controller, wc.clipIndex);
        const size_t n = clip.tracks.size();
        for (size_t i = 0; _bones && i < n; ++i) {
            auto b = static_cast<size_t>(bones[i]);
            if (!layer.boneInMask[b]) continue;
            const BoneTrack& track = clip.tracks[i];
            KeyCursor* c = cursor + i;
            if (!track.position.empty())
                _scratch->pose[b].position += (track.position.evaluate(t, c[0]) - track.position.keys.front().value) * w;
            if (!track.scale.empty())
                _scratch->pose[b].scale += (track.scale.evaluate(t, c[2 * n]) - track.scale.keys.front().value) * w;
            if (!track.rotation.empty()) {
                Quaternion reference = track.rotation.keys.front().value;
                Quaternion delta = glm::conjugate(reference) * track.rotation.evaluate(t, c[n]);
                _scratch->pose[b].rotation = glm::normalize(_scratch->pose[b].rotation * scaled(delta, w));
            }
        }
        const std::vector<int>& slots = controller.clipCurveSlots[static_cast<size_t>(wc.clipIndex)];
        KeyCursor* curveCursor = cursor + 3 * n;
        for (size_t i = 0; i < clip.curves.size(); ++i)
            if (slots[i] >= 0)
                _scratch->curves[static_cast<size_t>(slots[i])] += clip.curves[i].curve.evaluate(t, curveCursor[i]) * w;
        if (layer.mask.empty()) {
            RootPose m = clip.rootMotion(wc.previousTime, wc.time, _rootMemos[static_cast<size_t>(wc.clipIndex)]);
            rootPosition += m.position * w;
            rootRotation = rootRotation * scaled(m.rotation, w);
        }
    }
    _root.position += _root.rotation * rootPosition;
    _root.rotation = glm::normalize(_root.rotation * rootRotation);
}

}  // namespace zz
