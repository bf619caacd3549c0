#pragma once

namespace zz {

// The running program as game code sees it. A quit asked for during a frame ends the run after
// that frame: the headless runner stops its loop, the window loop closes the window.
class Application {
public:
    static void quit();
    static bool quitRequested();
    // For a new run in the same process (tests).
    static void clearQuit();
};

}  // namespace zz
