#pragma once
// Sits on the object of a zombie's sensor sphere (a trigger) and passes every contact with the
// sphere to the owning state machine: Enter once, Stay once per physics step, Exit once. The
// owner hands itself over at its start-up; until then contacts are ignored.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace game {

class AIStateMachine;

class AISensor : public zz::Behaviour {
    ZZ_COMPONENT(AISensor, zz::Behaviour)

    void setParentStateMachine(AIStateMachine* machine);
    AIStateMachine* parentStateMachine() const;

protected:
    void onTriggerEnter(zz::Collider& other) override;
    void onTriggerStay(zz::Collider& other) override;
    void onTriggerExit(zz::Collider& other) override;

private:
    zz::Handle<AIStateMachine> _parentStateMachine;
};

}  // namespace game
