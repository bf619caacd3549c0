#include "game/core/Load.h"
#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(Load) { type.field("_level", &Load::_level); }

void Load::start() {
    zz::Time::setTimeScale(1.0f);
    zz::Audio::setGlobalVolume(1.0f);
    zz::SceneManager* scenes = zz::SceneManager::current();
    if (!scenes) return;
    if (!scenes->requestLoad(_level)) {
        zz::Log::write("Load: the level '" + _level + "' cannot be loaded; back to the main menu");
        scenes->requestLoad(0);
        return;
    }
    startRoutine(BackToMenuIfStillHere());
}

// The level replaces this scene at the end of a frame, and this routine with it; still
// running once the request is no longer pending means the load failed.
zz::Routine Load::BackToMenuIfStillHere() {
    co_await zz::waitUntil([] {
        const zz::SceneManager* scenes = zz::SceneManager::current();
        return !scenes || !scenes->loadPending();
    });
    zz::Log::write("Load: the level '" + _level + "' did not load; back to the main menu");
    zz::SceneManager::loadScene(0);
}

}  // namespace game
