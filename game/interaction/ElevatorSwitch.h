#pragma once
// A call button of the elevator (tag "Elevator"), on a landing or inside the car. Each press
// moves the car one floor; without the elevator card the switch only says so.
#include "game/interaction/HudLine.h"
#include "game/core/InteractableObject.h"
#include <string>

namespace game {

class Elevator;

class ElevatorSwitch : public InteractableObject {
    ZZ_COMPONENT(ElevatorSwitch, InteractableObject)

    void Call();
    void Locked();

    Elevator* elevator() const { return _elevator.get(); }
    int currentFloor() const { return _currentFloor; }

protected:
    void update() override;

private:
    void move(int step);
    zz::Routine FadeOutText();

    zz::Handle<Elevator> _elevator;
    std::string _upClip;
    std::string _downClip;
    int _currentFloor = 0;
    bool _isOnElevator = false;
    zz::Handle<zz::GameObject> _interactText;
};

}  // namespace game
