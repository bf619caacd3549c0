#pragma once
// An explosion: placed by a grenade, a barrel or a mine, it turns, plays one of its sounds,
// pushes every rigid body within `radius` away from its centre, sends "Damage" to everything
// in reach, and removes itself after `waitTime`.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include <memory>
#include <vector>

namespace zz {
class AudioClip;
class AudioSource;
}  // namespace zz

namespace game {

class explosionForce : public zz::Behaviour {
    ZZ_COMPONENT(explosionForce, zz::Behaviour)

    float radius = 5.0f;
    float power = 200.0f;
    float waitTime = 5.0f;
    float damage = 150.0f;
    std::vector<std::shared_ptr<zz::AudioClip>> explodeSounds;
    zz::Vector3 myrotation{0.0f};

    // The sound played, as an index into `explodeSounds`; -1 when there was none to choose.
    int soundPlayed() const { return _soundPlayed; }

protected:
    void start() override;

private:
    void playSound();
    void blast();

    zz::Handle<zz::AudioSource> myaudio;
    int _soundPlayed = -1;
};

}  // namespace game
