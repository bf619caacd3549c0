/*
 * Enables a sphere collider for a limited time on each Action. awake switches it off first, so it
 * stays off until a pulse.
 */
#include "game/interaction/NoisePulse.h"
#include "engine/core/Fields.h"
#include "engine/physics/SphereCollider.h"

namespace game {

ZZ_DEFINE_COMPONENT(NoisePulse) {
    type.field("duration", &NoisePulse::duration).range(0, 60);
    type.message("Action", &NoisePulse::Action);
}

void NoisePulse::awake() {
    _sphere = getComponent<zz::SphereCollider>();
    if (zz::SphereCollider* sphere = _sphere.get()) sphere->setEnabled(false);
}

void NoisePulse::Action() {
    stopRoutine("Sound");
    // The old routine is stopped first: with 0.5 s, a second Action at 0.3 s keeps the sphere on
    // until 0.8 s.
    startRoutine(Sound(), "Sound");
}

zz::Routine NoisePulse::Sound() {
    zz::SphereCollider* sphere = _sphere.get();
    if (!sphere) co_return;
    sphere->setEnabled(true);
    co_await zz::waitForSeconds(duration);
    if (zz::SphereCollider* still = _sphere.get()) still->setEnabled(false);
}

}  // namespace game
