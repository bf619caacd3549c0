#pragma once
// A weapon lying in the level as a trigger volume: the player walking into it owns slot
// `weaponNumber` from then on (without selecting it and without storing it), hears the switch
// sound, and the weapon is gone.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace zz {
class GameObject;
}

namespace game {

class weaponselector;

class TriggerWeapon : public zz::Behaviour {
    ZZ_COMPONENT(TriggerWeapon, zz::Behaviour)

    int weaponNumber = 0;
    zz::Handle<zz::GameObject> player;

protected:
    void start() override;
    void onTriggerEnter(zz::Collider& other) override;

private:
    zz::Handle<weaponselector> _selector;
};

}  // namespace game
