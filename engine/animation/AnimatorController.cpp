/*
 * Builds the index tables that playback reads from a loaded controller, and answers lookups by
 * name, hash or clip. finish() runs in passes whose order matters: parameter ids come first
 * because curves are resolved through them, clips are collected before the bones they animate, and
 * bones before the masks and per-layer track lists. Indices follow first appearance, so clips,
 * bones and drivenParameters must not be reordered afterwards. A repeated parameter or state name,
 * or a missing layer or state, throws AnimationFileError and leaves the tables partly built.
 */
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimationFileError.h"
#include "engine/animation/AnimatorHash.h"
#include <algorithm>
#include <cmath>

namespace zz {

// Accepts the short name's hash or the "Layer.State" hash; the first state in order that matches
// wins, and -1 means none does.
int AnimatorControllerLayer::findState(int32_t nameHash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == nameHash || states[i].fullPathHash == nameHash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view name) const { return findParameter(animatorHash(name)); }

int AnimatorController::findLayer(std::string_view name) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return static_cast<int>(i);
    return -1;
}

// Compares addresses, not contents: two separate clip objects with equal keys count as different
// clips.
int AnimatorController::clipIndex(const AnimationClip* clip) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].get() == clip) return static_cast<int>(i);
    return -1;
}

void AnimatorController::finish() {
    _parameterIndex.clear();
    for (size_t i = 0; i < parameters.size(); ++i) {
        AnimatorControllerParameter& p = parameters[i];
        p.id = animatorHash(p.name);
        // The map is keyed by the hash, so two different names that hash alike are refused here as
        // well.
        if (!_parameterIndex.emplace(p.id, static_cast<int>(i)).second)
            throw AnimationFileError(file, "parameters[" + std::to_string(i) + "]",
                                     "parameter \"" + p.name + "\" is declared twice");
    }
    if (layers.empty()) throw AnimationFileError(file, "layers", "a controller needs at least one layer");
    // std::lround takes halves away from zero, so a threshold of 2.5 becomes 3 and -2.5 becomes
    // -3.
    auto roundThresholds = [](std::vector<AnimatorTransition>& transitions) {
        for (AnimatorTransition& t : transitions)
            for (AnimatorCondition& c : t.conditions) c.roundedThreshold = static_cast<int>(std::lround(c.threshold));
    };
    for (AnimatorControllerLayer& layer : layers) {
        roundThresholds(layer.anyStateTransitions);
        for (AnimatorState& state : layer.states) roundThresholds(state.transitions);
    }

    clips.clear();
    // A clip shared by several states or layers gets one index, and so one set of cursors and one
    // row in each per-clip table.
    auto addClip = [&](const ClipPtr& clip) {
        int index = clipIndex(clip.get());
        if (index >= 0) return index;
        clips.push_back(clip);
        return static_cast<int>(clips.size()) - 1;
    };
    for (size_t l = 0; l < layers.size(); ++l) {
        AnimatorControllerLayer& layer = layers[l];
        if (layer.states.empty())
            throw AnimationFileError(file, "layers[" + std::to_string(l) + "].states", "a layer needs a state");
        for (size_t s = 0; s < layer.states.size(); ++s) {
            AnimatorState& state = layer.states[s];
            state.nameHash = animatorHash(state.name);
            state.fullPathHash = animatorHash(layer.name + "." + state.name);
            // Names need to be unique only within their layer, as the same name in another layer
            // still has its own full path.
            for (size_t o = 0; o < s; ++o)
                if (layer.states[o].name == state.name)
                    throw AnimationFileError(file, "layers[" + std::to_string(l) + "].states[" + std::to_string(s) + "]",
                                             "state \"" + state.name + "\" is declared twice in the layer");
            if (state.clip) state.clipIndex = addClip(state.clip);
            // The stable sort keeps children with equal thresholds in their declared order.
            std::stable_sort(state.children.begin(), state.children.end(),
                             [](const BlendTreeChild& a, const BlendTreeChild& b) { return a.threshold < b.threshold; });
            for (BlendTreeChild& c : state.children) c.clipIndex = addClip(c.clip);
        }
    }

    bones.clear();
    clipTrackBones.assign(clips.size(), {});
    for (size_t c = 0; c < clips.size(); ++c) {
        // Bones are matched by name across clips, so tracks for one bone in different clips share
        // an index. Every track gets an entry, with keys or without, which keeps clipTrackBones[c]
        // parallel to the clip's tracks.
        for (const BoneTrack& t : clips[c]->tracks) {
            auto it = std::find(bones.begin(), bones.end(), t.bone);
            int bone = static_cast<int>(it - bones.begin());
            if (it == bones.end()) bones.push_back(t.bone);
            clipTrackBones[c].push_back(bone);
        }
    }
    clipCursorStart.clear();
    cursorCount = 0;
    for (const ClipPtr& clip : clips) {
        // A clip with 20 tracks and 2 curves takes 20 * 3 + 2 = 62 cursors, so if it comes first
        // the next clip starts at 62. Within that range the pose blender expects all position
        // cursors, then all rotation, all scale and finally the curves.
        clipCursorStart.push_back(static_cast<uint32_t>(cursorCount));
        cursorCount += clip->tracks.size() * 3 + clip->curves.size();
    }
    boneScaled.assign(bones.size(), 0);
    for (size_t c = 0; c < clips.size(); ++c)
        for (size_t i = 0; i < clips[c]->tracks.size(); ++i)
            if (!clips[c]->tracks[i].scale.empty()) boneScaled[static_cast<size_t>(clipTrackBones[c][i])] = 1;
    anyBoneScaled = std::find(boneScaled.begin(), boneScaled.end(), 1) != boneScaled.end();

    drivenParameters.clear();
    clipCurveSlots.assign(clips.size(), {});
    for (size_t c = 0; c < clips.size(); ++c) {
        for (const ClipCurve& curve : clips[c]->curves) {
            int p = findParameter(curve.id);
            int slot = -1;
            // A curve that matches no parameter, or one that is not a float, keeps slot -1 and is
            // skipped in blending. Curves for the same parameter share a slot, which lets the
            // blender sum them across clips.
            if (p >= 0 && parameters[static_cast<size_t>(p)].type == AnimatorControllerParameterType::Float) {
                auto it = std::find(drivenParameters.begin(), drivenParameters.end(), p);
                slot = static_cast<int>(it - drivenParameters.begin());
                if (it == drivenParameters.end()) drivenParameters.push_back(p);
            }
            clipCurveSlots[c].push_back(slot);
        }
    }

    for (size_t l = 0; l < layers.size(); ++l) {
        AnimatorControllerLayer& layer = layers[l];
        // An empty mask lets every bone through; otherwise all start at 0 and the named ones are
        // switched on. A mask name that no clip animates has no index and is ignored.
        layer.boneInMask.assign(bones.size(), layer.mask.empty() ? 1 : 0);
        layer.stateHasBehaviours.clear();
        for (const AnimatorState& state : layer.states)
            layer.stateHasBehaviours.push_back(state.behaviours.empty() ? 0 : 1);
        for (size_t m = 0; m < layer.mask.size(); ++m) {
            auto it = std::find(bones.begin(), bones.end(), layer.mask[m]);
            if (it != bones.end()) layer.boneInMask[static_cast<size_t>(it - bones.begin())] = 1;
        }
    }

    layerClipTracks.assign(layers.size() * clips.size(), {});
    for (size_t l = 0; l < layers.size(); ++l)
        for (size_t c = 0; c < clips.size(); ++c) {
            // Rows are layers: with 5 clips, layer 1 and clip 2 use entry 1 * 5 + 2 = 7, the same
            // formula as tracksOf().
            LayerClipTracks& out = layerClipTracks[l * clips.size() + c];
            for (size_t i = 0; i < clips[c]->tracks.size(); ++i) {
                const auto b = static_cast<size_t>(clipTrackBones[c][i]);
                if (!layers[l].boneInMask[b]) continue;
                const BoneTrack& track = clips[c]->tracks[i];
                LayerTrack t{static_cast<uint32_t>(i), static_cast<uint32_t>(b), 0};
                if (!track.position.empty()) t.parts |= LayerTrack::kPosition;
                if (!track.rotation.empty()) t.parts |= LayerTrack::kRotation;
                if (!track.scale.empty()) t.parts |= LayerTrack::kScale;
                if (!t.parts) continue;
                // Checked after masked and keyless tracks are dropped, so those cannot clear the
                // flag. The blender finishes a bone straight after its track when the flag holds;
                // with two tracks for a bone it must sum them first.
                for (const LayerTrack& other : out.tracks)
                    if (other.bone == t.bone) out.onePerBone = false;
                out.tracks.push_back(t);
            }
        }
}

}  // namespace zz
