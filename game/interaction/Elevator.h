#pragma once
// The elevator car: the floor it is at (or heading to) and, beside it, the legacy animation
// player with the clips that carry it up and down.
#include "engine/core/Behaviour.h"

namespace zz {
class Animation;
}

namespace game {

class Elevator : public zz::Behaviour {
    ZZ_COMPONENT(Elevator, zz::Behaviour)

    int CurrentFloor() const { return _currentFloor; }
    void setCurrentFloor(int floor) { _currentFloor = floor; }
    zz::Animation* animation() const;
    bool moving() const;

private:
    int _currentFloor = 0;
};

}  // namespace game
