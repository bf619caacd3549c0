/*
 * Drains the SDL queue, noting quit requests before input sees each event, then passes the window
 * size to Screen and input and the wanted cursor state to the window.
 */
#include "engine/platform/EventPump.h"

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"

#include <SDL.h>

namespace zz {

void EventPump::handleWindowEvent(Window& window, const SDL_Event& event) {
    if (event.type == SDL_QUIT) _quit = true;
    // The id check ignores the closing of other windows. Once set, _quit stays set.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
        event.window.windowID == SDL_GetWindowID(window.sdlWindow()))
        _quit = true;
}

bool EventPump::pump(Window& window, Input* input) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleWindowEvent(window, event);
        if (input) input->handleEvent(event);
    }
    Screen::setSize(window.width(), window.height());
    if (input) {
        input->state().setScreenSize(window.width(), window.height());
        // The window is called only when the wanted state differs from its own.
        if (Cursor::locked() != window.cursorLocked()) window.setCursorLocked(Cursor::locked());
        if (Cursor::visible() != window.cursorVisible()) window.setCursorVisible(Cursor::visible());
    }
    return !_quit;
}

}  // namespace zz
