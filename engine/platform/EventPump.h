#pragma once

union SDL_Event;

namespace zz {

class Input;
class Window;

// Takes every queued SDL event once per frame: the window's own events (close, resize) are
// handled here, everything else goes to the input system. It also applies the cursor state
// game code asked for and keeps the screen size in step with the window.
class EventPump {
public:
    // Returns false once the window was asked to close (or the app to quit).
    bool pump(Window& window, Input* input);
    bool quitRequested() const { return _quit; }

    // Called for each window-level event before input sees it (tests, tools).
    void handleWindowEvent(Window& window, const SDL_Event& event);

private:
    bool _quit = false;
};

}  // namespace zz
