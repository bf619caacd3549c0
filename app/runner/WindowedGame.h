#pragma once
#include "engine/render/WindowedRun.h"
#include <functional>

namespace zz {
class World;
}

namespace zz::app {

// Puts the window's loading screen behind the long work of a world: the navigation bake
// reports its fraction done to it, and a scene change shows "Loading <scene>" before the new
// scene is built at the end of the frame. Without a window (headless) both do nothing and the
// bake keeps its own line on standard error, so call this for windowed runs only.
void attachLoadingScreen(World& world);

// The game in a window: the window loop of the renderer with the program's quit request
// (Application::quit, the menu's "Quit") closing it, and the loading screen attached.
int runWindowedGame(World& world, WindowedRunOptions options, const std::function<void(World&)>& beforeFirstFrame = {});

}  // namespace zz::app
