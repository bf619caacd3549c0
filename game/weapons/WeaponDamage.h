#pragma once
// The trigger volume of a melee weapon: armed while the player's character manager reports an
// attack, it hurts the zombie body part it touches through that zombie's TakeDamage.
#include "engine/core/Behaviour.h"
#include "game/core/CachedComponent.h"

namespace zz {
class Collider;
}

namespace game {

class WeaponDamage : public zz::Behaviour {
    ZZ_COMPONENT(WeaponDamage, zz::Behaviour)

    static constexpr int kDamage = 5;

private:
    void arm();

    CachedComponent<zz::Collider> _volume;  // armed and disarmed every frame

protected:
    void onEnable() override;
    void update() override;
    void onTriggerEnter(zz::Collider& other) override;
};

}  // namespace game
