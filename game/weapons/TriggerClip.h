#pragma once
// A box of cartridges lying in the level as a trigger volume: the player walking into it adds
// `ammo` rounds to the reserve of slot `weaponNumber`, hears the switch sound, and the box is
// gone.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace zz {
class GameObject;
}

namespace game {

class weaponselector;

class TriggerClip : public zz::Behaviour {
    ZZ_COMPONENT(TriggerClip, zz::Behaviour)

    int weaponNumber = 0;
    int ammo = 0;
    zz::Handle<zz::GameObject> player;

protected:
    void start() override;
    void onTriggerEnter(zz::Collider& other) override;

private:
    zz::Handle<weaponselector> _selector;
};

}  // namespace game
