/*
 * Turns a button press into a ride of one floor: Call picks the direction, then move updates the
 * car's floor and plays the matching clip. The locked message shows a line that a routine fades
 * after two seconds.
 */
#include "game/interaction/ElevatorSwitch.h"
#include "engine/animation/Animation.h"
#include "engine/core/Fields.h"
#include "game/interaction/Elevator.h"

namespace game {

ZZ_DEFINE_COMPONENT(ElevatorSwitch) {
    type.field("_elevator", &ElevatorSwitch::_elevator);
    type.field("_upClip", &ElevatorSwitch::_upClip);
    type.field("_downClip", &ElevatorSwitch::_downClip);
    type.field("_currentFloor", &ElevatorSwitch::_currentFloor);
    type.field("_isOnElevator", &ElevatorSwitch::_isOnElevator);
    type.field("_interactText", &ElevatorSwitch::_interactText);
    type.message("Call", &ElevatorSwitch::Call);
    type.message("Locked", &ElevatorSwitch::Locked);
}

void ElevatorSwitch::update() {
    if (_isOnElevator)
        if (const Elevator* car = _elevator.get()) _currentFloor = car->CurrentFloor();
}

void ElevatorSwitch::Call() {
    Elevator* car = _elevator.get();
    if (!car || car->moving()) return;
    if (_isOnElevator) {
        _currentFloor = car->CurrentFloor();
        // Inside the car, presses alternate between two floors: from -1 it goes up to 0, from 0
        // down to -1.
        move(_currentFloor < 0 ? 1 : -1);
        return;
    }
    // A landing brings the car one floor nearer: car at 0, landing at -1, it steps down. At equal
    // floors nothing happens.
    if (car->CurrentFloor() < _currentFloor) move(1);
    else if (car->CurrentFloor() > _currentFloor) move(-1);
}

// The floor changes as the ride starts, not when it ends.
void ElevatorSwitch::move(int step) {
    // Call has already ruled out a null car.
    Elevator* car = _elevator.get();
    car->setCurrentFloor(car->CurrentFloor() + step);
    if (zz::Animation* anim = car->animation()) anim->play(step > 0 ? _upClip : _downClip);
}

void ElevatorSwitch::Locked() {
    HudLine line(_interactText.get());
    line.fadeIn();
    line.setText("Need Elevator Card. Go to find it!");
    startRoutine(FadeOutText(), "FadeOutText");
}

zz::Routine ElevatorSwitch::FadeOutText() {
    co_await zz::waitForSeconds(2.0f);
    HudLine(_interactText.get()).fadeOut();
}

}  // namespace game
