#pragma once
// Blends the clips of an animator's layers into one pose of the controller's bones, one root
// motion and one value per curve-driven parameter. Plain data: the animator writes the result
// into the bone transforms.
//
// Within a layer, each bone takes the weighted mean of the clips that animate it, and the
// layer's influence on that bone is the layer weight times the weight of those clips: so a
// bone animated by only one side of a cross-fade eases from or to the pose beneath, and an
// override layer leaves alone the bones its clips do not animate. Additive layers add each
// clip's change from its first key, scaled by weight.
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/StateMachinePlayback.h"
#include <vector>

namespace zz {

struct BonePose {
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1.0f};
};

class PoseBlender {
public:
    // Starts a pass from the rest pose, no root motion and the driven parameters' defaults.
    // Without `bones` the pass works out only the root motion and the curves (pose() is then
    // not to be read).
    void begin(const AnimatorController& controller, const std::vector<BonePose>& rest, bool bones = true);
    void addLayer(const AnimatorController& controller, int layerIndex, float layerWeight,
                  const std::vector<WeightedClip>& clips);

    // Valid until another blender on this thread begins a pass: the pose is written into the
    // bones straight away, so a crowd of animators shares one buffer that stays in the cache.
    const std::vector<BonePose>& pose() const;
    const RootPose& rootMotion() const { return _root; }
    // Per entry of controller.drivenParameters; valid as long as pose().
    const std::vector<float>& curveValues() const;

    // Forgets the key cursors, for another controller (the animator calls it when it binds).
    void forget() { _cursorsFor = nullptr; }

private:
    void prepareCursors(const AnimatorController& controller);
    KeyCursor* cursorsOf(const AnimatorController& controller, int clipIndex) {
        return _cursors.data() + controller.clipCursorStart[static_cast<size_t>(clipIndex)];
    }

    void addOverride(const AnimatorController& controller, int layerIndex, float layerWeight,
                     const std::vector<WeightedClip>& clips);
    void addAdditive(const AnimatorController& controller, const AnimatorControllerLayer& layer, float layerWeight,
                     const std::vector<WeightedClip>& clips);

    // The pass's pose, curve values and accumulators, shared by the blenders of a thread.
    struct Scratch;
    static Scratch& scratch();
    Scratch* _scratch = nullptr;
    bool _bones = true;
    RootPose _root;
    // Per-layer accumulators.
    struct BoneSum {
        Vector3 position{0.0f};
        Vector3 scale{0.0f};
        glm::vec4 rotation{0.0f};
        float positionWeight = 0.0f, rotationWeight = 0.0f, scaleWeight = 0.0f;
    };
    // Per clip of the controller, from its clipCursorStart[clip]: a cursor per track for positions,
    // then one per track for rotations, then for scales, then one per curve (a pass over the
    // usual rotation-only tracks reads their cursors side by side).
    const AnimatorController* _cursorsFor = nullptr;
    std::vector<KeyCursor> _cursors;
    std::vector<RootMotionMemo> _rootMemos;  // per clip
};

}  // namespace zz
