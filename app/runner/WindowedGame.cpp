/*
 * Connects a world's load progress to the loading screen, then hands the world to the renderer's
 * window loop.
 */
#include "app/runner/WindowedGame.h"
#include "engine/core/LoadProgress.h"
#include "engine/core/World.h"
#include "engine/scene/Application.h"

namespace zz::app {

void attachLoadingScreen(World& world) {
    world.system<LoadProgress>().setListener(
        [](std::string_view label, float fraction) { LoadingScreen::report(label, fraction); });
}

int runWindowedGame(World& world, WindowedRunOptions options, const std::function<void(World&)>& beforeFirstFrame) {
    // `options` is a copy, so this replaces a caller's own quit test for this run only.
    options.quitRequested = [] { return Application::quitRequested(); };
    attachLoadingScreen(world);
    return runWindowed(world, options, beforeFirstFrame);
}

}  // namespace zz::app
