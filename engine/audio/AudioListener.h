#pragma once
#include "engine/core/Behaviour.h"

namespace zz {

// Where sound is heard from, usually on the camera. With several enabled listeners the
// most recently enabled one hears; disabling it hands over to the one enabled before.
class AudioListener : public Behaviour {
    ZZ_COMPONENT(AudioListener, Behaviour)

    bool isActiveListener() const;

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace zz
