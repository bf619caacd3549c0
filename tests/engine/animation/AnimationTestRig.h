#pragma once
// Shared pieces of the animation tests: a world with a humanoid made from the procedural
// skeleton, controllers written inline (their clips come from content/animation/test), and
// small behaviours that record what the animator does to them.
#include "engine/animation/AnimationFiles.h"
#include "engine/animation/Animator.h"
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <memory>
#include <string>
#include <vector>

namespace animtest {

inline void useTestContent() { zz::Assets::setContentDir(ZZ_CONTENT_DIR); }

// Every callback of every RecordingBehaviour, as "enter A", "update A", "exit A".
std::vector<std::string>& stateLog();

// Records its state's entries, updates and exits under its designer label, and keeps a count
// of active entries the way root-motion requests are counted.
class RecordingBehaviour : public zz::StateMachineBehaviour {
    ZZ_COMPONENT(RecordingBehaviour, zz::StateMachineBehaviour)

    std::string label;
    int weight = 1;
    static int& activeCount();

    void onStateEnter(zz::Animator&, const zz::AnimatorStateInfo&, int) override;
    void onStateUpdate(zz::Animator&, const zz::AnimatorStateInfo&, int) override;
    void onStateExit(zz::Animator&, const zz::AnimatorStateInfo&, int) override;
};

// Switches its animator off when its state is entered.
class SwitchOffBehaviour : public zz::StateMachineBehaviour {
    ZZ_COMPONENT(SwitchOffBehaviour, zz::StateMachineBehaviour)
    void onStateEnter(zz::Animator& animator, const zz::AnimatorStateInfo&, int) override;
};

// Takes the root motion instead of the animator: records each delivery.
class MotionTaker : public zz::Behaviour {
    ZZ_COMPONENT(MotionTaker, zz::Behaviour)

    struct Delivery {
        zz::Vector3 deltaPosition;
        zz::Quaternion deltaRotation;
        zz::Vector3 velocity;
        zz::Quaternion rootRotation;
    };
    std::vector<Delivery> deliveries;
    void onAnimatorMove() override;
};

// Aims the head in the look-at pass.
class HeadAimer : public zz::Behaviour {
    ZZ_COMPONENT(HeadAimer, zz::Behaviour)

    zz::Vector3 target{0.0f};
    float weight = 1.0f;
    float bodyWeight = 0.0f;
    float clampWeight = 0.0f;
    std::vector<int> layers;
    void onAnimatorIK(int layer) override;
};

// Receives the clip events of the test clips as by-name messages.
class EventRecorder : public zz::Behaviour {
    ZZ_COMPONENT(EventRecorder, zz::Behaviour)

    std::vector<std::string> received;
    void FootStep(int foot) { received.push_back("FootStep " + std::to_string(foot)); }
    void AttackSwing() { received.push_back("AttackSwing"); }
    void ejectshell(float wait) { received.push_back("ejectshell " + std::to_string(wait)); }
    void DrawStarted() { received.push_back("DrawStarted"); }
    void DrawFinished() { received.push_back("DrawFinished"); }
};

std::shared_ptr<zz::AnimatorController> controllerFrom(const std::string& json);
// The test content's humanoid controller (a failure to load it is a test failure).
std::shared_ptr<zz::AnimatorController> humanoidController();

// A humanoid object (procedural 20-bone skeleton) with an animator running `controller`.
struct Rig {
    zz::World world;
    zz::GameObject* object = nullptr;
    zz::Animator* animator = nullptr;

    explicit Rig(std::shared_ptr<zz::AnimatorController> controller);
    void frames(int count, float dt);
    zz::Transform* bone(const char* name) const;
};

}  // namespace animtest
