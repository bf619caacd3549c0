#include "engine/animation/PoseBlender.h"
#include <algorithm>

namespace zz {

namespace {
glm::vec4 asVec4(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Adds q to a weighted sum of rotations, on the same hemisphere as the reference.
void accumulate(glm::vec4& sum, const Quaternion& q, const Quaternion& reference, float w) {
    glm::vec4 v = asVec4(q);
    if (glm::dot(v, asVec4(reference)) < 0.0f) v = -v;
    sum += v * w;
}

Quaternion meanOf(const glm::vec4& sum, const Quaternion& fallback) {
    float len = glm::length(sum);
    if (len < 1e-8f) return fallback;
    glm::vec4 n = sum / len;
    return Quaternion(n.w, n.x, n.y, n.z);
}

Quaternion scaled(const Quaternion& q, float w) { return math::slerp(math::identity(), q, w); }
}  // namespace

void PoseBlender::prepareCursors(const AnimatorController& controller) {
    _clipCursors.clear();
    size_t count = 0;
    for (const ClipPtr& clip : controller.clips) {
        _clipCursors.push_back(count);
        count += clip->tracks.size() * 3 + clip->curves.size();
    }
    _cursors.assign(count, 0);
    _rootMemos.assign(controller.clips.size(), {});
    _cursorsFor = &controller;
}

void PoseBlender::begin(const AnimatorController& controller, const std::vector<BonePose>& rest, bool bones) {
    if (_cursorsFor != &controller) prepareCursors(controller);
    _bones = bones;
    if (bones) _pose = rest;
    _root = {};
    _curves.resize(controller.drivenParameters.size());
    for (size_t i = 0; i < _curves.size(); ++i)
        _curves[i] = controller.parameters[static_cast<size_t>(controller.drivenParameters[i])].defaultFloat;
}

void PoseBlender::addLayer(const AnimatorController& controller, int layerIndex, float layerWeight,
                           const std::vector<WeightedClip>& clips) {
    if (layerWeight <= 0.0f || clips.empty()) return;
    const size_t n = _bones ? _pose.size() : 0;
    _sums.assign(n, BoneSum{});
    _curveSum.assign(_curves.size(), 0.0f);
    _curveWeight.assign(_curves.size(), 0.0f);
    const AnimatorControllerLayer& layer = controller.layers[static_cast<size_t>(layerIndex)];
    if (layer.blending == AnimatorLayerBlendingMode::Additive) addAdditive(controller, layer, layerWeight, clips);
    else addOverride(controller, layer, layerWeight, clips);
}

void PoseBlender::addOverride(const AnimatorController& controller, const AnimatorControllerLayer& layer,
                              float layerWeight, const std::vector<WeightedClip>& clips) {
    glm::vec4 rootRotation(0.0f);
    Vector3 rootPosition(0.0f);
    float clipWeight = 0.0f;
    for (const WeightedClip& wc : clips) {
        const AnimationClip& clip = *controller.clips[static_cast<size_t>(wc.clipIndex)];
        const std::vector<int>& bones = controller.clipTrackBones[static_cast<size_t>(wc.clipIndex)];
        const float t = clip.localTime(wc.time);
        KeyCursor* cursor = cursorsOf(wc.clipIndex);
        for (size_t i = 0; _bones && i < clip.tracks.size(); ++i) {
            auto b = static_cast<size_t>(bones[i]);
            if (!layer.boneInMask[b]) continue;
            const BoneTrack& track = clip.tracks[i];
            KeyCursor* c = cursor + 3 * i;
            if (!track.position.empty()) {
                _sums[b].position += track.position.evaluate(t, c[0]) * wc.weight;
                _sums[b].positionWeight += wc.weight;
            }
            if (!track.rotation.empty()) {
                accumulate(_sums[b].rotation, track.rotation.evaluate(t, c[1]), _pose[b].rotation, wc.weight);
                _sums[b].rotationWeight += wc.weight;
            }
            if (!track.scale.empty()) {
                _sums[b].scale += track.scale.evaluate(t, c[2]) * wc.weight;
                _sums[b].scaleWeight += wc.weight;
            }
        }
        const std::vector<int>& slots = controller.clipCurveSlots[static_cast<size_t>(wc.clipIndex)];
        KeyCursor* curveCursor = cursor + 3 * clip.tracks.size();
        for (size_t i = 0; i < clip.curves.size(); ++i) {
            if (slots[i] < 0) continue;
            _curveSum[static_cast<size_t>(slots[i])] += clip.curves[i].curve.evaluate(t, curveCursor[i]) * wc.weight;
            _curveWeight[static_cast<size_t>(slots[i])] += wc.weight;
        }
        if (layer.mask.empty()) {
            RootPose m = clip.rootMotion(wc.previousTime, wc.time, _rootMemos[static_cast<size_t>(wc.clipIndex)]);
            rootPosition += m.position * wc.weight;
            accumulate(rootRotation, m.rotation, math::identity(), wc.weight);
            clipWeight += wc.weight;
        }
    }
    for (size_t b = 0; _bones && b < _pose.size(); ++b) {
        const BoneSum& sum = _sums[b];
        if (sum.positionWeight > 0.0f) {
            Vector3 mean = sum.position / sum.positionWeight;
            _pose[b].position = math::lerp(_pose[b].position, mean, layerWeight * sum.positionWeight);
        }
        if (sum.rotationWeight > 0.0f) {
            Quaternion mean = meanOf(sum.rotation, _pose[b].rotation);
            const float influence = layerWeight * sum.rotationWeight;
            // The whole way (a full-weight layer over its clips, the usual case) needs no
            // trigonometry: the mean itself, on the side of the sphere the slerp would take.
            if (influence >= 1.0f)
                _pose[b].rotation = glm::normalize(glm::dot(_pose[b].rotation, mean) < 0.0f ? -mean : mean);
            else
                _pose[b].rotation = math::slerp(_pose[b].rotation, mean, influence);
        }
        if (sum.scaleWeight > 0.0f)
            _pose[b].scale = math::lerp(_pose[b].scale, sum.scale / sum.scaleWeight, layerWeight * sum.scaleWeight);
    }
    for (size_t c = 0; c < _curves.size(); ++c)
        if (_curveWeight[c] > 0.0f)
            _curves[c] = math::lerp(_curves[c], _curveSum[c] / _curveWeight[c], layerWeight * _curveWeight[c]);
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
        KeyCursor* cursor = cursorsOf(wc.clipIndex);
        for (size_t i = 0; _bones && i < clip.tracks.size(); ++i) {
            auto b = static_cast<size_t>(bones[i]);
            if (!layer.boneInMask[b]) continue;
            const BoneTrack& track = clip.tracks[i];
            KeyCursor* c = cursor + 3 * i;
            if (!track.position.empty())
                _pose[b].position += (track.position.evaluate(t, c[0]) - track.position.keys.front().value) * w;
            if (!track.scale.empty())
                _pose[b].scale += (track.scale.evaluate(t, c[2]) - track.scale.keys.front().value) * w;
            if (!track.rotation.empty()) {
                Quaternion reference = track.rotation.keys.front().value;
                Quaternion delta = glm::conjugate(reference) * track.rotation.evaluate(t, c[1]);
                _pose[b].rotation = glm::normalize(_pose[b].rotation * scaled(delta, w));
            }
        }
        const std::vector<int>& slots = controller.clipCurveSlots[static_cast<size_t>(wc.clipIndex)];
        KeyCursor* curveCursor = cursor + 3 * clip.tracks.size();
        for (size_t i = 0; i < clip.curves.size(); ++i)
            if (slots[i] >= 0)
                _curves[static_cast<size_t>(slots[i])] += clip.curves[i].curve.evaluate(t, curveCursor[i]) * w;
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
