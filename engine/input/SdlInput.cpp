/*
 * Translates SDL events into calls on InputState, the one place where presses, pointer moves,
 * wheel steps and touches end up. A switch sorts events by type: pointer buttons are renumbered
 * first, fingers are scaled to the screen, and event types the switch does not name go to the
 * gamepads when there are some. The result tells the caller whether the event was taken as input.
 */
#include "engine/input/SdlInput.h"

#include "engine/input/Gamepads.h"
#include "engine/input/InputState.h"

#include <SDL.h>

namespace zz {
namespace {

// Pointer buttons as the game numbers them: 0 primary, 1 secondary, 2 middle.
int pointerButton(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

}  // namespace

bool feedSdlEvent(const SDL_Event& e, InputState& input, Gamepads* gamepads) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // SDL reports a held key as repeated key-down events; dropping those leaves one press and
        // one release, yet they still count as taken.
        if (e.key.repeat == 0) input.feedKey(KeyCode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches; dropping them keeps a finger from being fed
        // twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        input.feedMouseMotion(float(e.motion.x), float(e.motion.y), float(e.motion.xrel), float(e.motion.yrel));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        int b = pointerButton(e.button.button);
        if (b < 0) return false;
        input.feedMousePosition(float(e.button.x), float(e.button.y));
        input.feedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
        float steps = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        input.feedMouseWheel(steps);
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so 0.5 across a screen 1920 wide
        // becomes 960.
        const glm::vec2 screen(input.screenSize());
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        input.feedTouch(static_cast<int64_t>(e.tfinger.fingerId), phase, e.tfinger.x * screen.x,
                        e.tfinger.y * screen.y);
        return true;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go while another window has the focus send no release here, so they would
            // stay held.
            input.releaseAll();
            return true;
        }
        return false;
    default:
        return gamepads && gamepads->handleEvent(e, input);
    }
}

}  // namespace zz
