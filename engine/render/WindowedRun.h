#pragma once
#include "engine/platform/Window.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class World;

struct WindowedRunOptions {
    WindowSettings window;
    std::string screenshotPath;  // --screenshot FILE: write the last frame as PNG, then stop
    int frames = 0;              // --frames N: stop after N frames (0: until the window closes)
    // Asked after every frame: true closes the window and ends the run with status 0. The
    // program's own quit request lives in the scene module, which this one does not know, so
    // the app hands it in here.
    std::function<bool()> quitRequested;
    // Called before every frame with the frame time it will run, after the window's events
    // went into input: a scripted input can add its own there.
    std::function<void(World&, float)> beforeFrame;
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

// What the window shows while long work holds up a frame (a navigation bake, a scene load):
// the screen cleared, a bar filled to the fraction done and a label above it, swapped out at
// once. Drawn with scissored clears only, so it needs no shader, no GPU state of the renderer
// and looks the same on OpenGL 3.3 and OpenGL ES 3.0.
class LoadingScreen {
public:
    // `clock` gives seconds (for tests); by default SDL's performance counter.
    explicit LoadingScreen(Window& window, std::function<double()> clock = {});

    // Draws and swaps, unless the last picture went out less than kMinInterval ago with the
    // same label (a bake reports every tile; the screen needs no more than ~30 pictures a
    // second). A new label always draws. Returns whether it drew.
    bool show(std::string_view label, float fraction);
    // Draws into the back buffer without swapping (tests read it back).
    void draw(std::string_view label, float fraction);

    int picturesShown() const { return _shown; }
    const std::string& lastLabel() const { return _label; }
    float lastFraction() const { return _fraction; }

    static constexpr double kMinInterval = 1.0 / 30.0;

    // The screen of the window that runs now (inside runWindowed), or null.
    static LoadingScreen* current();
    // Shows progress on the current window's screen; does nothing without a window (headless).
    static void report(std::string_view label, float fraction);

private:
    Window& _window;
    std::function<double()> _clock;
    double _lastShown = -1.0;
    int _shown = 0;
    std::string _label;
    float _fraction = 0.0f;
};

// Runs the world in a window: opens it (falling back to SDL's offscreen driver without a
// display), attaches the renderer, then pumps events into input and runs frames until the
// window closes, the frame count is reached or `quitRequested` says so (a capture run then
// writes the frame it stopped at). With a frame count every frame advances a fixed 1/60 s,
// so screenshots are repeatable. `beforeFirstFrame` runs once the window and
// renderer exist (load the first scene there or before); LoadingScreen::current() is the
// window's loading screen from then until the run returns. Returns the exit status: 0, or 1
// when the window cannot be opened or the screenshot not written (the reason goes to stderr).
int runWindowed(World& world, const WindowedRunOptions& options,
                const std::function<void(World&)>& beforeFirstFrame = {});

}  // namespace zz
