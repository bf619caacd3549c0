/*
 * Keeps the machine that ReloadAnimatorState() hands over in a handle, so stateMachine() reads
 * null before that and callers must check.
 */
#include "game/ai/AIStateMachineLink.h"
#include "engine/core/Fields.h"
#include "game/ai/AIStateMachine.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIStateMachineLink) { type.state("_stateMachine", &AIStateMachineLink::_stateMachine); }

void AIStateMachineLink::setStateMachine(AIStateMachine* machine) { _stateMachine = machine; }
AIStateMachine* AIStateMachineLink::stateMachine() const { return _stateMachine.get(); }

}  // namespace game
