#include "game/core/Load.h"
#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(Load) { type.field("_level", &Load::_level); }

void Load::start() {
    zz::Time::setTimeScale(1.0f);
    zz::Audio::setGlobalVolume(1.0f);
    zz::SceneManager::loadScene(_level);
}

}  // namespace game
