#pragma once
// An animator controller as loaded from its file: parameters with defaults, layers with a
// weight, a blending mode and an optional bone mask, and per layer a state machine of clip
// states, 1D blend trees and empty states, with transitions and state behaviours.
// Immutable once loaded; every animator that uses it keeps its own run-time values.
#include "engine/animation/AnimationClip.h"
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zz {

class TypeInfo;

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    int32_t id = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
    int roundedThreshold = 0;  // std::lround(threshold), what an int parameter is compared with; set by finish()
};

struct AnimatorTransition {
    int destination = -1;  // state index in the same layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;   // normalised time of the source state
    float duration = 0.0f;   // cross-fade, seconds
    float offset = 0.0f;     // normalised start time in the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct BlendTreeChild {
    ClipPtr clip;
    int clipIndex = -1;
    float threshold = 0.0f;
};

struct StateBehaviourSpec {
    const TypeInfo* type = nullptr;
    std::shared_ptr<const nlohmann::json> fields;  // designer values, read into each instance
    std::string place;                             // where it was declared, for messages
};

struct AnimatorState {
    std::string name;
    int32_t nameHash = 0;      // of the short name
    int32_t fullPathHash = 0;  // of "Layer.State"
    // Motion: a clip, a 1D blend tree over blendParameter, or nothing (an empty state).
    ClipPtr clip;
    int clipIndex = -1;
    int blendParameter = -1;
    std::vector<BlendTreeChild> children;  // sorted by threshold
    float speed = 1.0f;
    int speedParameter = -1;  // a float parameter multiplying the speed, or -1
    std::vector<AnimatorTransition> transitions;
    std::vector<StateBehaviourSpec> behaviours;

    bool isEmpty() const { return !clip && children.empty(); }
    bool isBlendTree() const { return !children.empty(); }
};

enum class AnimatorLayerBlendingMode { Override, Additive };

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1.0f;
    AnimatorLayerBlendingMode blending = AnimatorLayerBlendingMode::Override;
    std::vector<std::string> mask;  // bone names; empty: the whole body and the root motion
    bool ikPass = false;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    std::vector<uint8_t> boneInMask;  // per controller bone (0 or 1), filled when the controller is finished
    // Per state (0 or 1): whether it has behaviours; filled when the controller is finished. A
    // crowd's passes ask it of every active state, so it is kept apart from the states.
    std::vector<uint8_t> stateHasBehaviours;

    int findState(int32_t nameHash) const;
};

// One track of a clip that a layer blends: inside the layer's mask and with keys, by
// controller bone, with the parts it animates.
struct LayerTrack {
    static constexpr uint8_t kPosition = 1, kRotation = 2, kScale = 4;
    uint32_t track = 0;
    uint32_t bone = 0;
    uint8_t parts = 0;
};

struct LayerClipTracks {
    std::vector<LayerTrack> tracks;
    bool onePerBone = true;  // no two tracks for one bone
};

class AnimatorController : public Asset {
public:
    std::string file;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    // Filled by finish(): every clip once, every bone any clip animates, and for each clip the
    // controller bone of each of its tracks; the float parameters clip curves drive, and per
    // clip the driven-parameter slot of each of its curves (-1 when it drives nothing).
    std::vector<ClipPtr> clips;
    std::vector<std::string> bones;
    std::vector<std::vector<int>> clipTrackBones;
    std::vector<uint8_t> boneScaled;  // 1: some clip has a scale track for it
    bool anyBoneScaled = false;
    std::vector<int> drivenParameters;
    std::vector<std::vector<int>> clipCurveSlots;
    std::vector<LayerClipTracks> layerClipTracks;  // per layer, per clip
    // Where each clip's key cursors start in an animator's cursor list (three per track, then
    // one per curve), and how long the list is: the same for every animator of the controller.
    std::vector<uint32_t> clipCursorStart;
    size_t cursorCount = 0;
    const LayerClipTracks& tracksOf(int layer, int clip) const {
        return layerClipTracks[static_cast<size_t>(layer) * clips.size() + static_cast<size_t>(clip)];
    }

    int findParameter(int32_t id) const {
        auto it = _parameterIndex.find(id);
        return it == _parameterIndex.end() ? -1 : it->second;
    }
    int findParameter(std::string_view name) const;
    int findLayer(std::string_view name) const;
    int clipIndex(const AnimationClip* clip) const;

    // Builds the tables above and the indices; throws AnimationFileError naming the file.
    void finish();

private:
    std::unordered_map<int32_t, int> _parameterIndex;
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace zz
