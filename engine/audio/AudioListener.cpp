/*
 * Keeps a listener registered with the world's audio system while it is enabled; disabling and the
 * active check both cope with a world that has no such system.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace zz {

ZZ_DEFINE_COMPONENT(AudioListener) {}

bool AudioListener::isActiveListener() const {
    Audio* audio = world().findSystem<Audio>();
    return audio && audio->activeListener() == this;
}

void AudioListener::onEnable() { world().system<Audio>().addListener(this); }

void AudioListener::onDisable() {
    if (Audio* audio = world().findSystem<Audio>()) audio->removeListener(this);
}

}  // namespace zz
