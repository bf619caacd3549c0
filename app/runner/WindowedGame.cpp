#include "app/runner/WindowedGame.h"
#include "engine/core/World.h"
#include "engine/core/WorldSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"

namespace zz::app {

namespace {

// Shows the coming scene's name on the loading screen just before the scene manager builds
// it (its end of frame runs right after this one's).
class SceneLoadNotice : public WorldSystem {
public:
    using WorldSystem::WorldSystem;
    int order() const override { return 990; }
    void endFrame() override {
        SceneManager* scenes = world().findSystem<SceneManager>();
        if (!scenes || !scenes->loadPending()) return;
        const BuildList::Entry* entry = scenes->buildList().at(scenes->pendingIndex());
        LoadingScreen::report("Loading " + (entry ? entry->name : std::string("scene")), 0.0f);
    }
};

}  // namespace

void attachLoadingScreen(World& world) {
    world.system<NavigationSystem>().setProgressCallback(
        [](float fraction) { LoadingScreen::report("Baking navigation mesh", fraction); });
    world.system<SceneLoadNotice>();
}

int runWindowedGame(World& world, WindowedRunOptions options, const std::function<void(World&)>& beforeFirstFrame) {
    options.quitRequested = [] { return Application::quitRequested(); };
    attachLoadingScreen(world);
    return runWindowed(world, options, beforeFirstFrame);
}

}  // namespace zz::app
