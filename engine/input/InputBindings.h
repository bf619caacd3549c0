#pragma once
#include "engine/input/KeyCode.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace zz {

// A broken bindings file. The message names the file and the place in it,
// e.g. "content/input/bindings.json: axes[2].gamepad[0]: unknown gamepad axis \"leftz\"".
class InputBindingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class AxisKind {
    Absolute,  // a position in -1..1 (movement): the strongest source wins
    Delta,     // a change during this frame (look, scroll): sources add up
};

enum class MouseAxis { None, X, Y, Wheel };

struct GamepadAxisBinding {
    int axis = -1;        // SDL_GameControllerAxis
    bool invert = false;  // SDL's sticks read positive downwards; "Vertical" wants up
};

struct AxisBinding {
    std::string name;
    AxisKind kind = AxisKind::Absolute;
    std::vector<KeyCode> positive;
    std::vector<KeyCode> negative;
    std::vector<GamepadAxisBinding> gamepad;
    MouseAxis mouse = MouseAxis::None;
    float sensitivity = 1.0f;    // multiplies the mouse (pixels or wheel steps)
    float deadZone = 0.2f;       // of analog sticks, as a fraction of full deflection
    float gamepadSpeed = 1.0f;   // Delta axes: value per second at full stick deflection
};

struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;      // keyboard keys and pointer buttons
    std::vector<int> gamepadButtons;  // SDL_GameControllerButton
    std::vector<int> gamepadTriggers; // SDL_GameControllerAxis (triggers), read 0..1
};

// The named virtual axes and buttons and what feeds them.
//
// File format (JSON):
//   { "triggerThreshold": 0.5,
//     "axes": [ { "name": "Horizontal", "positive": ["d", "right"], "negative": ["a", "left"],
//                 "gamepad": ["leftx"], "deadZone": 0.2 },
//               { "name": "Mouse X", "kind": "delta", "mouse": "x", "sensitivity": 0.1,
//                 "gamepad": ["rightx"], "gamepadSpeed": 12 }, ... ],
//     "buttons": [ { "name": "Jump", "keys": ["space"], "gamepad": ["a"] },
//                  { "name": "Aim", "keys": ["mouse 1"], "gamepad": ["lefttrigger"] }, ... ] }
// A gamepad axis name with a leading '-' is inverted. Gamepad names are SDL's
// GameController names ("leftx", "righty", "a", "leftshoulder", "lefttrigger", ...).
struct InputBindings {
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    float triggerThreshold = 0.5f;  // a trigger bound to a button holds it above this

    const AxisBinding* findAxis(const std::string& name) const;
    const ButtonBinding* findButton(const std::string& name) const;

    // Both throw InputBindingsError; `fileName` is only used in messages.
    static InputBindings parse(const std::string& text, const std::string& fileName);
    static InputBindings loadFile(const std::string& path);
};

}  // namespace zz
