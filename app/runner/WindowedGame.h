#pragma once
#include "engine/render/WindowedRun.h"
#include <functional>

namespace zz {
class World;
}

namespace zz::app {

// Puts the window's loading screen behind the long work of a world: a scene load (its reading,
// models, objects, start-up and the navigation bake of its first frame) and a bake of its own
// show their label and fraction done on it. Without a window it shows nothing and the progress
// lines on standard error are lost, so call this for windowed runs only.
void attachLoadingScreen(World& world);

// The game in a window: the window loop of the renderer with the program's quit request
// (Application::quit, the menu's "Quit") closing it, and the loading screen attached.
int runWindowedGame(World& world, WindowedRunOptions options, const std::function<void(World&)>& beforeFirstFrame = {});

}  // namespace zz::app
