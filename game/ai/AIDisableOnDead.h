#pragma once
// Sits on a zombie's parent object and removes it, zombie and all, 15 seconds after the
// zombie's first "OnDead". The wave logic counts these components, so the removal is what
// clears a wave.
#include "engine/core/Behaviour.h"

namespace game {

class AIDisableOnDead : public zz::Behaviour {
    ZZ_COMPONENT(AIDisableOnDead, zz::Behaviour)

    static constexpr float kRemoveDelay = 15.0f;

    void OnDead();

private:
    // The dead zombie repeats "OnDead" every frame; only the first one schedules.
    bool _removalScheduled = false;
};

}  // namespace game
