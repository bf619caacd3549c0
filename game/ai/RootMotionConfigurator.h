#pragma once
// On an animation state: while the state plays, adds `_rootPosition` and `_rootRotation` to
// the zombie's root-motion request counts, and takes them away when it is left. An entry made
// before the zombie was handed over adds nothing, and its exit then removes nothing, so the
// counts never go below what the active states asked for.
#include "game/ai/AIStateMachineLink.h"

namespace game {

class RootMotionConfigurator : public AIStateMachineLink {
    ZZ_COMPONENT(RootMotionConfigurator, AIStateMachineLink)

    void onStateEnter(zz::Animator& animator, const zz::AnimatorStateInfo& state, int layerIndex) override;
    void onStateExit(zz::Animator& animator, const zz::AnimatorStateInfo& state, int layerIndex) override;

    int rootPosition() const { return _rootPosition; }
    int rootRotation() const { return _rootRotation; }
    bool rootMotionProcessed() const { return _rootMotionProcessed; }

private:
    int _rootPosition = 0;
    int _rootRotation = 0;
    bool _rootMotionProcessed = false;
};

}  // namespace game
