/*
 * Turns repeated "OnDead" messages into a single delayed destroy: the first one sets the flag, and
 * later ones stop at it.
 */
#include "game/ai/AIDisableOnDead.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIDisableOnDead) {
    type.state("_removalScheduled", &AIDisableOnDead::_removalScheduled);
    type.message("OnDead", &AIDisableOnDead::OnDead);
}

void AIDisableOnDead::OnDead() {
    if (_removalScheduled) return;
    _removalScheduled = true;
    world().destroy(&gameObject(), kRemoveDelay);
}

}  // namespace game
