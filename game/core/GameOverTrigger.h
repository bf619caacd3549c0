#pragma once
// The end of the level: when the player walks into this trigger volume the HUD opens its
// end-of-game panel and stops time.
#include "engine/core/Behaviour.h"

namespace game {

class GameOverTrigger : public zz::Behaviour {
    ZZ_COMPONENT(GameOverTrigger, zz::Behaviour)

protected:
    void onTriggerEnter(zz::Collider& other) override;
};

}  // namespace game
