#pragma once
#include <map>
#include <string>

union SDL_Event;
struct _SDL_GameController;

namespace zz {

class InputState;

// Gamepads through SDL's GameController API. The controller mapping file is pinned in
// content/ so every machine maps the same pads the same way. Joystick events are taken
// without window focus too: a headless or offscreen run never has focus.
class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's controller subsystem and adds the mappings of `mappingFile` (may be empty).
    // Returns false, with the reason in error(), when the subsystem cannot start or the
    // mapping file cannot be read; pads that SDL knows by itself still work in the latter case.
    bool open(const std::string& mappingFile);
    void close();
    bool isOpen() const { return _open; }
    const std::string& error() const { return _error; }
    int mappingsAdded() const { return _mappingsAdded; }
    int count() const { return static_cast<int>(_pads.size()); }

    // Feeds one SDL event into `input`; false when it is not a controller event.
    bool handleEvent(const SDL_Event& event, InputState& input);
    // Updates SDL's controller state and takes only controller events off the queue,
    // for runs without a window event pump. Window events stay queued for the pump.
    void pump(InputState& input);

private:
    void attach(int deviceIndex);
    void detach(int instanceId, InputState& input);

    bool _open = false;
    std::string _error;
    int _mappingsAdded = 0;
    std::map<int, _SDL_GameController*> _pads;  // by joystick instance id
};

// The SDL hints the input layer relies on; call before the video subsystem starts.
// Touches must not turn into pointer events (and the pointer into touches): the
// on-screen controls read fingers themselves.
void applyInputHints();

}  // namespace zz
