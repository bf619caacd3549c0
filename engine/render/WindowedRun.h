#pragma once
#include "engine/platform/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace zz {

class World;

struct WindowedRunOptions {
    WindowSettings window;
    std::string screenshotPath;  // --screenshot FILE: write the last frame as PNG, then stop
    int frames = 0;              // --frames N: stop after N frames (0: until the window closes)
};

// Takes the window flags out of `args` and leaves the rest, in order, in `rest`:
//   --gles               OpenGL ES 3.0 context instead of OpenGL 3.3 core
//   --screenshot FILE    write the last rendered frame as a PNG (needs --frames)
//   --frames N           render N frames, then exit
//   --fullscreen         start in full screen
//   --width W --height H window size in pixels
// Returns false with a message in `error` for a missing or bad value.
bool parseWindowedArgs(const std::vector<std::string>& args, WindowedRunOptions& options,
                       std::vector<std::string>& rest, std::string& error);

// Runs the world in a window: opens it (falling back to SDL's offscreen driver without a
// display), attaches the renderer, then pumps events into input and runs frames until the
// window closes or the frame count is reached. With a frame count every frame advances a
// fixed 1/60 s, so screenshots are repeatable. `beforeFirstFrame` runs once the window and
// renderer exist (load the first scene there or before). Returns the exit status: 0, or 1
// when the window cannot be opened or the screenshot not written (the reason goes to stderr).
int runWindowed(World& world, const WindowedRunOptions& options,
                const std::function<void(World&)>& beforeFirstFrame = {});

}  // namespace zz
