#pragma once
// Marks its object (with the whole hierarchy it belongs to) to survive scene loads.
#include "engine/core/Behaviour.h"

namespace game {

class Persistent : public zz::Behaviour {
    ZZ_COMPONENT(Persistent, zz::Behaviour)

protected:
    void awake() override;
};

}  // namespace game
