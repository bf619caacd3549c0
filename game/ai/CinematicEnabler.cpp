/*
 * Passes the enter and exit callbacks of an animation state on to the linked state machine as
 * plain overwrites of one flag; without a machine both do nothing, so that value is lost.
 */
#include "game/ai/CinematicEnabler.h"
#include "engine/core/Fields.h"
#include "game/ai/AIStateMachine.h"

namespace game {

ZZ_DEFINE_COMPONENT(CinematicEnabler) {
    type.field("OnEnter", &CinematicEnabler::OnEnter);
    type.field("OnExit", &CinematicEnabler::OnExit);
}

void CinematicEnabler::onStateEnter(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    if (AIStateMachine* machine = _stateMachine.get()) machine->setCinematicEnabled(OnEnter);
}

void CinematicEnabler::onStateExit(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    if (AIStateMachine* machine = _stateMachine.get()) machine->setCinematicEnabled(OnExit);
}

}  // namespace game
