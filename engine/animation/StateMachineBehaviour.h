#pragma once
// The base of behaviours attached to animator states. The controller file names the type
// and its designer fields; every animator using the controller gets its own instance per
// state, created when the animator binds its controller and kept for the animator's life.
// Types register like components (ZZ_COMPONENT / ZZ_DEFINE_COMPONENT), so game code adds
// its own. An instance belongs to no game object: reach the scene through the animator.
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/core/Component.h"
#include <memory>
#include <string>

namespace zz {

class Animator;

class StateMachineBehaviour : public Component {
    ZZ_COMPONENT(StateMachineBehaviour, Component)

    // While a cross-fade runs both states are active: the entered state's onStateEnter comes
    // when the cross-fade starts, the left state's onStateExit when it ends.
    virtual void onStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void onStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
    virtual void onStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
};

// Makes an instance of the described behaviour type with its designer fields read in; throws
// AnimationFileError naming the file and the place of a bad field.
std::unique_ptr<StateMachineBehaviour> createStateBehaviour(const StateBehaviourSpec& spec, const std::string& file);

}  // namespace zz
