#pragma once
// The base of behaviours on the zombie controller's animation states. The animator makes one
// instance per state per zombie; the zombie hands itself to all of them (ReloadAnimatorState)
// at start-up and whenever it re-enables its animator. Until then a link does nothing.
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/core/Handle.h"

namespace game {

class AIStateMachine;

class AIStateMachineLink : public zz::StateMachineBehaviour {
    ZZ_COMPONENT(AIStateMachineLink, zz::StateMachineBehaviour)

    void setStateMachine(AIStateMachine* machine);
    AIStateMachine* stateMachine() const;

protected:
    zz::Handle<AIStateMachine> _stateMachine;
};

}  // namespace game
