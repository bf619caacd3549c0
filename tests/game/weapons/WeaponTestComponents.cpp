/*
 * Makes DamageCounter a component whose Damage and hitvector methods are reachable as named
 * messages.
 */
#include "tests/game/weapons/WeaponRig.h"

namespace weapontest {

ZZ_DEFINE_COMPONENT(DamageCounter) {
    type.message("Damage", &DamageCounter::Damage);
    type.message("hitvector", &DamageCounter::hitvector);
}

}  // namespace weapontest
