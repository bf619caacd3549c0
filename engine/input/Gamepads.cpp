/*
 * Keeps the set of open SDL controllers and turns their events into gamepad values in an
 * InputState. Pads come in through the scan in open() or through device events, and both paths end
 * in attach(). Axis and button events count only for pads held in the map. pump() feeds queued
 * events to handleEvent() and does nothing until open() has started the subsystem.
 */
#include "engine/input/Gamepads.h"

#include "engine/input/InputState.h"
#include "engine/input/StickFilter.h"

#include <SDL.h>

namespace zz {

void applyInputHints() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

Gamepads::~Gamepads() { close(); }

bool Gamepads::open(const std::string& mappingFile) {
    if (_open) return true;
    _error.clear();
    applyInputHints();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        _error = std::string("game controllers unavailable: ") + SDL_GetError();
        return false;
    }
    // Set before the mapping file is read, so a bad file makes open() return false while the
    // subsystem stays up and close() still has work to do.
    _open = true;
    SDL_GameControllerEventState(SDL_ENABLE);
    if (!mappingFile.empty()) {
        int added = SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
        if (added < 0) _error = mappingFile + ": " + SDL_GetError();
        else _mappingsAdded = added;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) attach(i);
    return _error.empty();
}

void Gamepads::close() {
    if (!_open) return;
    for (auto& [id, pad] : _pads) SDL_GameControllerClose(pad);
    _pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    _open = false;
}

void Gamepads::attach(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // Device indices shift as pads come and go; the instance id stays the same while the pad is
    // connected, so it is the key.
    int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (_pads.count(id)) return;  // SDL also announces pads that were present at start
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) _pads[id] = pad;
}

void Gamepads::detach(int instanceId, InputState& input) {
    auto it = _pads.find(instanceId);
    if (it == _pads.end()) return;
    SDL_GameControllerClose(it->second);
    _pads.erase(it);
    input.removeGamepad(instanceId);
}

bool Gamepads::handleEvent(const SDL_Event& e, InputState& input) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // SDL puts a device index in this field for an added pad, but an instance id for a removed
        // one.
        attach(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        detach(e.cdevice.which, input);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (_pads.count(e.caxis.which))
            input.feedGamepadAxis(e.caxis.which, e.caxis.axis, normaliseSdlAxis(e.caxis.value));
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (_pads.count(e.cbutton.which))
            input.feedGamepadButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    default:
        return false;
    }
}

void Gamepads::pump(InputState& input) {
    if (!_open) return;
    SDL_GameControllerUpdate();
    SDL_Event events[32];
    int n;
    // Takes up to 32 events a round until none is left. Touchpad and sensor events fall in this
    // range too; handleEvent() ignores them, so they are dropped.
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE)) > 0)
        for (int i = 0; i < n; ++i) handleEvent(events[i], input);
}

}  // namespace zz
