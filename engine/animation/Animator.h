#pragma once
// Plays an animator controller on the bones below its object. Each frame, in the animation
// pass (after the per-frame callbacks and routines, before the after-update callbacks), it
// advances every layer's state machine and calls the state behaviours, poses the bones, lets
// clip curves write their parameters, fires clip events as by-name messages on its object,
// delivers root motion (to the object's onAnimatorMove() behaviours when there are any, else
// to the transform when applyRootMotion is on) and runs the look-at pass (onAnimatorIK).
//
// Disabling keeps the parameters, leaves every active state (their behaviours get
// onStateExit) and freezes the bones; enabling again restarts each layer at its entry state
// with the same behaviour instances, and a trigger fired before the next pass still counts.
// Calls naming a parameter, layer or bone the controller does not have do nothing and read
// as zero.
//
// Scene files and copies name the controller and avatar as assets: one made in code must be
// given a name with Assets::add for a copied object to find it. Bones are looked up when the
// controller or avatar is set (or at the first activation); call rebind() after building
// bones later. The rest pose of the animated bones is taken then too.
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorHash.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/PoseBlender.h"
#include "engine/animation/Skeleton.h"
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/animation/StateMachinePlayback.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <array>
#include <utility>
#include <memory>
#include <string_view>
#include <vector>

namespace zz {

class MainView;
class Transform;

class Animator final : public Behaviour, private StateListener {
    ZZ_COMPONENT(Animator, Behaviour)

    Animator();
    ~Animator() override;

    static constexpr int32_t stringToHash(std::string_view name) { return animatorHash(name); }

    // --- controller and skeleton ---
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return _controller; }
    // Binds at once when the animator is awake: new parameter values, new behaviour instances.
    void setRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<Skeleton>& avatar() const { return _avatar; }
    void setAvatar(std::shared_ptr<Skeleton> avatar);
    // Finds the bones again, after bones were added or renamed.
    void rebind();

    // --- parameters ---
    void setFloat(int32_t id, float value);
    void setFloat(std::string_view name, float value) { setFloat(stringToHash(name), value); }
    float getFloat(int32_t id) const;
    float getFloat(std::string_view name) const { return getFloat(stringToHash(name)); }
    void setInteger(int32_t id, int value);
    void setInteger(std::string_view name, int value) { setInteger(stringToHash(name), value); }
    int getInteger(int32_t id) const;
    int getInteger(std::string_view name) const { return getInteger(stringToHash(name)); }
    void setBool(int32_t id, bool value);
    void setBool(std::string_view name, bool value) { setBool(stringToHash(name), value); }
    bool getBool(int32_t id) const;
    bool getBool(std::string_view name) const { return getBool(stringToHash(name)); }
    // A trigger stays set until a transition that tests it is taken.
    void setTrigger(int32_t id);
    void setTrigger(std::string_view name) { setTrigger(stringToHash(name)); }
    void resetTrigger(int32_t id);
    void resetTrigger(std::string_view name) { resetTrigger(stringToHash(name)); }
    bool hasParameter(int32_t id) const;

    // --- layers and states ---
    int layerCount() const;
    int getLayerIndex(std::string_view name) const;  // -1 when absent
    std::string_view getLayerName(int layer) const;
    float getLayerWeight(int layer) const;
    void setLayerWeight(int layer, float weight);
    // While a cross-fade runs, the current state is the one being left.
    AnimatorStateInfo getCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo getNextAnimatorStateInfo(int layer) const;
    // The clips a layer posed with in the last pass and their weights (the controller's clip
    // list holds the clips by index); empty before the first pass or for a layer out of range.
    std::vector<WeightedClip> currentClips(int layer) const {
        return layer >= 0 && static_cast<size_t>(layer) < _layerClips.size() ? _layerClips[static_cast<size_t>(layer)]
                                                                            : std::vector<WeightedClip>{};
    }
    bool isInTransition(int layer) const;
    bool hasState(int layer, int32_t stateId) const;

    // --- playback ---
    float speed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    bool applyRootMotion() const { return _applyRootMotion; }
    void setApplyRootMotion(bool apply) { _applyRootMotion = apply; }

    // Level of detail: an animator off screen, or farther from the main camera than
    // lodDistance (metres along its view), poses its bones only every lodInterval-th frame
    // (spread over the frames by object). Its states, clip events, curves, root motion and
    // look-at callbacks still run every frame; between poses the bones hold the last pose,
    // look-at turn included. "Off screen" is judged with the camera where it stands at the
    // animation pass, so an animator is posed on the very frame it comes into view; and one
    // whose bones something else has moved since its last pose (a blend out of a ragdoll)
    // poses at once too. 1 (the default) poses every frame; the default distance keeps
    // everything in view posed every frame. The bones that carry colliders move with the
    // pose, so a lower rate changes what rays and triggers meet between poses.
    int lodInterval() const { return _lodInterval; }
    void setLodInterval(int frames) { _lodInterval = frames < 1 ? 1 : frames; }
    float lodDistance() const { return _lodDistance; }
    void setLodDistance(float metres) { _lodDistance = metres; }
    // Whether the latest pass posed the bones.
    bool posedLastPass() const { return _posedLastPass; }

    // Root motion of the latest pass, in world space; valid in onAnimatorMove().
    Vector3 deltaPosition() const { return _deltaPosition; }
    Quaternion deltaRotation() const { return _deltaRotation; }
    Vector3 velocity() const { return _velocity; }  // zero after a pass of no time
    Vector3 rootPosition() const;                   // the object's position with the delta applied
    Quaternion rootRotation() const;                // the object's rotation with the delta applied

    // --- inverse kinematics: valid only inside onAnimatorIK() ---
    void setLookAtPosition(const Vector3& worldPoint);
    // weight: overall 0..1; bodyWeight: share of the turn the chest takes; headWeight: the
    // head's; clampWeight 0..1 limits the turn (0: up to 180 degrees, 0.5: 90, 1: none).
    void setLookAtWeight(float weight, float bodyWeight = 0.2f, float headWeight = 1.0f, float clampWeight = 0.5f);

    // --- skeleton ---
    bool isHuman() const;
    Transform* getBoneTransform(HumanBodyBones bone) const;
    // Whether the passes write this transform: a bone of the controller's clips. Anything else
    // below the animator keeps whatever local pose it was given.
    bool posesBone(const Transform& t) const;

    // --- state behaviours ---
    const std::vector<StateMachineBehaviour*>& behaviours() const { return _allBehaviours; }
    template <class T>
    std::vector<T*> getBehaviours() const {
        std::vector<T*> found;
        for (StateMachineBehaviour* b : _allBehaviours)
            if (b->is<T>()) found.push_back(static_cast<T*>(b));
        return found;
    }

    // One animation pass of dt seconds; the animation system calls it every frame.
    void evaluate(float dt);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    struct LookAt {
        bool valid = false;  // inside the IK callbacks
        Vector3 position{0.0f};
        float weight = 0.0f, body = 0.2f, head = 1.0f, clamp = 0.5f;
    };

    void bind();
    void unbind();
    void stopLayers();
    AnimatorStateInfo stateInfo(int layer, const StatePlay& play) const;
    Transform* findBone(std::string_view name) const;

    void stateEntered(int layer, int state) override;
    void stateUpdated(int layer, int state) override;
    void stateExited(int layer, int state) override;
    template <class F>
    void forBehaviours(int layer, int state, F&& f);

    // Level of detail of one pass: pose (in view, or not lowered), pose and keep the pose to
    // hold (out of view, on its frame), or hold the last pose.
    enum class LodPass { Pose, PoseToHold, Hold };
    LodPass lodPass() const;
    bool inView(const glm::mat4& viewProjection) const;
    void rememberPose();
    bool holdsLastPose() const;
    void writePose();
    void writeCurves();
    void fireEvents();
    void deliverRootMotion(float dt);
    void runInverseKinematics();
    void applyLookAt();

    // What every pass reads comes first, in the order it reads it: a crowd's passes then touch
    // as few of each animator's cache lines as they can. What binding or the rarer passes
    // (look-at, held poses) use follows.
    std::shared_ptr<AnimatorController> _controller;
    bool _bound = false;
    bool _applyRootMotion = false;
    bool _posedLastPass = false;
    bool _holdingPose = false;
    bool _evaluating = false;
    bool _stopAfterPass = false;
    bool _swapAfterPass = false;
    float _speed = 1.0f;
    int _lodInterval = 1;
    float _lodDistance = 1e30f;
    AnimatorParameters _parameters;
    std::vector<LayerPlayback> _layers;
    std::vector<std::vector<WeightedClip>> _layerClips;
    // Per layer, per state: the behaviour instances.
    std::vector<std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>>> _stateBehaviours;
    std::vector<Handle<Transform>> _bones;  // per controller bone
    // The bones that are still there, as the pose writing wants them: found again through the
    // handles only after an object was destroyed somewhere (or at a rebind).
    std::vector<Transform*> _boneTargets;
    // GameObject::destroyedCount() when they were found. A rebind empties _boneTargets: its size
    // no longer matching _bones is what makes the next pass find them (the count may be 0 too).
    uint64_t _boneTargetsFor = 0;
    // Shared by every animator whose rest pose is the same to the bit (a crowd of one rig).
    std::shared_ptr<const std::vector<BonePose>> _rest;
    PoseBlender _blender;
    Vector3 _deltaPosition{0.0f};
    Quaternion _deltaRotation{1, 0, 0, 0};
    Vector3 _velocity{0.0f};
    RootPose _localMotion;
    // The root-motion or look-at callbacks of the pass, kept to spare an allocation per pass.
    std::vector<Handle<Behaviour>> _callees;
    // Local rotations of look-at bones before they were turned, for bones no clip writes
    // back: put back at the next pass so the turn does not build up.
    std::vector<std::pair<Handle<Transform>, Quaternion>> _lookAtRestore;
    LookAt _lookAt;

    // The local pose the bones were left in by the latest posed pass (level of detail only).
    struct HeldBone {
        Handle<Transform> bone;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    std::vector<HeldBone> _heldPose;
    std::shared_ptr<Skeleton> _avatar;
    std::vector<StateMachineBehaviour*> _allBehaviours;
    std::array<Handle<Transform>, kHumanBoneCount> _humanBones{};
    // The object's forward as seen in the head's and the chest's frames at bind time: the way
    // they face, whatever their own axes are.
    Vector3 _headForward{0, 0, 1};
    Vector3 _chestForward{0, 0, 1};
    std::shared_ptr<AnimatorController> _pendingController;
};

}  // namespace zz
