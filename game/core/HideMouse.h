#pragma once
// A level's cursor: hidden and held in the window from the level's start, so the view turns
// with the mouse. The panels free it while they are open.
#include "engine/core/Behaviour.h"

namespace game {

class HideMouse : public zz::Behaviour {
    ZZ_COMPONENT(HideMouse, zz::Behaviour)

protected:
    void start() override;
};

}  // namespace game
