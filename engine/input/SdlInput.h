#pragma once

union SDL_Event;

namespace zz {

class Gamepads;
class InputState;

// Turns one SDL event into input: keys, pointer, wheel, fingers, focus loss and
// (when `gamepads` is given) controller events. Returns false for events input ignores.
// The window's event pump calls this for every event it takes off the queue.
bool feedSdlEvent(const SDL_Event& event, InputState& input, Gamepads* gamepads);

}  // namespace zz
