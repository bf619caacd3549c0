#pragma once
// A noise the zombies can hear, made when something is told "Action": a door opened on a ward
// is heard by whoever waits inside. The sphere trigger beside it (tagged "AI Sound Emitter")
// is switched on for `duration` seconds, the way the player's steps and shots are heard.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace zz {
class SphereCollider;
}

namespace game {

class NoisePulse : public zz::Behaviour {
    ZZ_COMPONENT(NoisePulse, zz::Behaviour)

    void Action();

    float duration = 0.5f;

protected:
    void awake() override;

private:
    zz::Routine Sound();

    zz::Handle<zz::SphereCollider> _sphere;
};

}  // namespace game
