/*
 * Keeps an animation state's share in the machine's root-motion counts balanced: entering adds the
 * two configured amounts, leaving adds their negatives, and one flag ties the exit to an entry
 * that really counted.
 */
#include "game/ai/RootMotionConfigurator.h"
#include "engine/core/Fields.h"
#include "game/ai/AIStateMachine.h"

namespace game {

ZZ_DEFINE_COMPONENT(RootMotionConfigurator) {
    type.field("_rootPosition", &RootMotionConfigurator::_rootPosition);
    type.field("_rootRotation", &RootMotionConfigurator::_rootRotation);
    type.state("_rootMotionProcessed", &RootMotionConfigurator::_rootMotionProcessed);
}

void RootMotionConfigurator::onStateEnter(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    AIStateMachine* machine = _stateMachine.get();
    if (!machine) return;
    machine->AddRootMotionRequest(_rootPosition, _rootRotation);
    _rootMotionProcessed = true;
}

void RootMotionConfigurator::onStateExit(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    AIStateMachine* machine = _stateMachine.get();
    if (!machine || !_rootMotionProcessed) return;
    // The exit negates the fields as they are now, so they must not change while the state plays.
    machine->AddRootMotionRequest(-_rootPosition, -_rootRotation);
    _rootMotionProcessed = false;
}

}  // namespace game
