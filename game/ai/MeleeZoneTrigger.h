#pragma once
// Sits on the player's melee-reach volume and tells a zombie when it comes within reach and
// when it leaves, through the scene registry.
#include "engine/core/Behaviour.h"

namespace game {

class MeleeZoneTrigger : public zz::Behaviour {
    ZZ_COMPONENT(MeleeZoneTrigger, zz::Behaviour)

protected:
    void onTriggerEnter(zz::Collider& other) override;
    void onTriggerExit(zz::Collider& other) override;

private:
    static void setInRange(zz::Collider& other, bool inRange);
};

}  // namespace game
