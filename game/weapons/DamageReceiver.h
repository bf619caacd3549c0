#pragma once
// The mark and entry point of a damageable zombie body part: a bullet's hit is handed on to
// the player's character manager, which finds the zombie through the scene registry. Its
// presence is also what turns the crosshair into its damageable-target form.
#include "engine/core/Behaviour.h"

namespace zz {
struct RaycastHit;
}

namespace game {

class DamageReceiver : public zz::Behaviour {
    ZZ_COMPONENT(DamageReceiver, zz::Behaviour)

    void Damage(const zz::RaycastHit& hit, int damage);
    void Damage(int damage);
};

}  // namespace game
