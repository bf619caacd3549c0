/*
 * Forwards sensor contacts to the owning state machine's OnTriggerEvent(), which passes them to
 * its current state; the three callbacks differ only in the event type they send.
 * AIStateMachine::start() sets the owner, and each contact looks it up again through the handle.
 */
#include "game/ai/AISensor.h"
#include "engine/core/Fields.h"
#include "game/ai/AIStateMachine.h"

namespace game {

ZZ_DEFINE_COMPONENT(AISensor) { type.state("_parentStateMachine", &AISensor::_parentStateMachine); }

void AISensor::setParentStateMachine(AIStateMachine* machine) { _parentStateMachine = machine; }
AIStateMachine* AISensor::parentStateMachine() const { return _parentStateMachine.get(); }

void AISensor::onTriggerEnter(zz::Collider& other) {
    if (AIStateMachine* m = _parentStateMachine.get()) m->OnTriggerEvent(AITriggerEventType::Enter, other);
}

void AISensor::onTriggerStay(zz::Collider& other) {
    if (AIStateMachine* m = _parentStateMachine.get()) m->OnTriggerEvent(AITriggerEventType::Stay, other);
}

void AISensor::onTriggerExit(zz::Collider& other) {
    if (AIStateMachine* m = _parentStateMachine.get()) m->OnTriggerEvent(AITriggerEventType::Exit, other);
}

}  // namespace game
