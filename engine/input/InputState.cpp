/*
 * Collects raw device events between frames and turns them into one steady set of values per
 * frame. The feed functions update raw levels and latches, sample() moves these into frame values,
 * gathers what the sources contribute and then evaluates each bound axis and button, and the
 * queries read the results. sampleFrom() fills the same frame values from a recorded frame
 * instead. Value vectors run parallel to the bindings' lists, and the two index maps lead from a
 * name to a position in them.
 */
#include "engine/input/InputState.h"

#include "engine/input/StickFilter.h"

#include <SDL_gamecontroller.h>

#include <algorithm>
#include <cmath>

namespace zz {

void ScriptedInput::setKey(const std::string& keyName, bool down) {
    if (auto key = KeyCode::fromName(keyName)) setKey(*key, down);
}

void ScriptedInput::setKey(KeyCode key, bool down) { _input.feedKey(key, down); }

// Keys set through setKey() are not undone here: they live in the InputState's own key tracks and
// stay down until fed as up.
void ScriptedInput::clear() {
    _axes.clear();
    _buttons.clear();
    _deltas.clear();
}

InputState::InputState(InputBindings bindings) : _bindings(std::move(bindings)) { rebuildIndex(); }

void InputState::setBindings(InputBindings bindings) {
    _bindings = std::move(bindings);
    rebuildIndex();
}

// Must run after each change of _bindings, since positions in the maps and value vectors refer to
// its lists. When a name occurs twice, the later entry is the one lookups find. Frame values
// restart at zero, so a button whose key stays down counts as newly pressed at the next sample.
void InputState::rebuildIndex() {
    _axisIndex.clear();
    _buttonIndex.clear();
    for (size_t i = 0; i < _bindings.axes.size(); ++i) _axisIndex[_bindings.axes[i].name] = i;
    for (size_t i = 0; i < _bindings.buttons.size(); ++i) _buttonIndex[_bindings.buttons[i].name] = i;
    _axisValues.assign(_bindings.axes.size(), 0.0f);
    _buttonFrames.assign(_bindings.buttons.size(), ButtonFrame{});
}

bool InputState::hasAxis(const std::string& name) const {
    return _axisIndex.count(name) || _buttonIndex.count(name);
}

bool InputState::hasButton(const std::string& name) const { return _buttonIndex.count(name) > 0; }

// Key codes below 512 keep their value and pointer buttons follow, so pointer button 1 lands in
// slot 513. Everything else gives -1, which callers must test before indexing _keys.
int InputState::keySlot(KeyCode key) {
    if (key.isMouse()) return 512 + key.mouseButton();
    if (key.isKey() && key.value < 512) return key.value;
    return -1;
}

// Both latches can be set at once: a down and an up between two samples leave down false with
// wentDown and wentUp true, so the tap is not lost.
void InputState::latch(Track& t, bool down) {
    if (t.down == down) return;  // key repeat and duplicate events change nothing
    t.down = down;
    if (down) t.wentDown = true;
    else t.wentUp = true;
}

// Clearing the latches limits an edge to one frame. Settling again without new events keeps held
// and turns pressed and released off.
void InputState::settle(Track& t) {
    t.held = t.down;
    t.pressed = t.wentDown;
    t.released = t.wentUp;
    t.wentDown = t.wentUp = false;
}

void InputState::feedKey(KeyCode key, bool down) {
    int slot = keySlot(key);
    if (slot >= 0) latch(_keys[slot], down);
}

// The position is replaced but the motion adds up: events with dx 3 and 4 before one sample give a
// frame delta of 7.
void InputState::feedMouseMotion(float x, float y, float dx, float dy) {
    _mouse = {x, y};
    _mouseDelta += glm::vec2(dx, dy);
}

void InputState::feedMousePosition(float x, float y) { _mouse = {x, y}; }

void InputState::feedMouseWheel(float steps) { _wheel += steps; }

// The first event from a pad creates its entry. The range check protects the fixed-size array.
void InputState::feedGamepadAxis(int pad, int axis, float value) {
    if (axis < 0 || axis >= PadAxes) return;
    _pads[pad].axes[axis] = std::clamp(value, -1.0f, 1.0f);
}

void InputState::feedGamepadButton(int pad, int button, bool down) {
    if (button < 0 || button >= PadButtons) return;
    latch(_pads[pad].buttons[button], down);
}

// The pad's tracks vanish without a release latch. A bound button it was holding still reports a
// release, because evaluateButton() compares with the previous frame.
void InputState::removeGamepad(int pad) { _pads.erase(pad); }

void InputState::feedTouch(int64_t finger, TouchPhase phase, float x, float y) {
    _touchSeen = true;
    // Touches already ended are skipped, so a finger id reused before the next sample starts a new
    // entry instead of reviving the old one.
    auto it = std::find_if(_touches.begin(), _touches.end(),
                           [&](const RawTouch& t) { return t.point.id == finger && !t.point.ended; });
    glm::vec2 at(x, y);
    // A move from an unknown finger also starts a touch, at the place it was reported.
    if (phase == TouchPhase::Began || it == _touches.end()) {
        if (phase == TouchPhase::Ended && it == _touches.end()) return;  // lift without a press
        RawTouch t;
        t.point.id = finger;
        t.point.position = t.point.start = t.lastSampled = at;
        t.point.began = true;
        _touches.push_back(t);
        // push_back may have moved the elements, so the iterator has to be taken again.
        it = std::prev(_touches.end());
    }
    it->point.position = at;
    // The entry stays until sampleDevices() has listed it; a touch that starts and lifts between
    // two samples shows up once, with both began and ended set.
    if (phase == TouchPhase::Ended) it->point.ended = true;
}

// Goes through latch() rather than clearing the tracks, so the next sample reports a release for
// what was down.
void InputState::releaseAll() {
    for (Track& k : _keys) latch(k, false);
    for (auto& [id, pad] : _pads) {
        pad.axes.fill(0.0f);
        for (Track& b : pad.buttons) latch(b, false);
    }
    for (RawTouch& t : _touches) t.point.ended = true;
}

void InputState::setScreenSize(int width, int height) { _screen = {std::max(1, width), std::max(1, height)}; }

// Sources are not owned and must be removed before they are destroyed. A source listed twice would
// contribute twice and double its share of a delta axis.
void InputState::addSource(InputSource* source) {
    if (source && std::find(_sources.begin(), _sources.end(), source) == _sources.end())
        _sources.push_back(source);
}

void InputState::removeSource(InputSource* source) {
    _sources.erase(std::remove(_sources.begin(), _sources.end(), source), _sources.end());
}

void InputState::sampleDevices() {
    for (Track& k : _keys) settle(k);
    // The loop below only ever sets these flags, so last frame's presses have to be cleared first.
    _padPressed.fill(false);
    for (auto& [id, pad] : _pads)
        for (int b = 0; b < PadButtons; ++b) {
            settle(pad.buttons[b]);
            _padPressed[b] = _padPressed[b] || pad.buttons[b].pressed;
        }
    _frameMouse = _mouse;
    _frameMouseDelta = _mouseDelta;
    _frameWheel = _wheel;
    // Motion and wheel steps are used up by this frame, while the pointer position carries over.
    _mouseDelta = {0.0f, 0.0f};
    _wheel = 0.0f;

    // A lifted finger is listed once more, as ended, then forgotten.
    _frameTouches.clear();
    for (RawTouch& t : _touches) {
        // Measured from the last sample, not the last event: a finger going from 10 to 14 to 19
        // between samples has a delta of 9.
        t.point.delta = t.point.position - t.lastSampled;
        t.lastSampled = t.point.position;
        _frameTouches.push_back(t.point);
        // Cleared after the copy, so exactly one listed frame carries the flag.
        t.point.began = false;
    }
    _touches.erase(std::remove_if(_touches.begin(), _touches.end(),
                                  [](const RawTouch& t) { return t.point.ended; }),
                   _touches.end());
}

// The pad with the largest deflection wins and keeps its sign: 0.3 and -0.8 give -0.8. The axis is
// not checked here, so bindings must hold a valid index.
float InputState::padAxis(int axis) const {
    float best = 0.0f;
    for (const auto& [id, pad] : _pads)
        if (std::fabs(pad.axes[axis]) > std::fabs(best)) best = pad.axes[axis];
    return best;
}

bool InputState::padButtonHeld(int button) const {
    for (const auto& [id, pad] : _pads)
        if (pad.buttons[button].held) return true;
    return false;
}

float InputState::evaluateAxis(const AxisBinding& a, float dt) const {
    auto anyHeld = [&](const std::vector<KeyCode>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return getKey(k); });
    };
    // Opposite directions held together cancel to 0; several keys for one direction still count as
    // 1.
    const float digital = (anyHeld(a.positive) ? 1.0f : 0.0f) - (anyHeld(a.negative) ? 1.0f : 0.0f);
    float stick = 0.0f;
    for (const GamepadAxisBinding& g : a.gamepad) {
        // Filtering comes before the comparison, so bound sticks compete by their value after the
        // dead zone.
        float v = applyDeadZone(padAxis(g.axis), a.deadZone);
        if (g.invert) v = -v;
        if (std::fabs(v) > std::fabs(stick)) stick = v;
    }
    auto contributed = _contribution.axes().find(a.name);
    auto scripted = _script._axes.find(a.name);
    const float script = scripted == _script._axes.end() ? 0.0f : scripted->second;

    if (a.kind == AxisKind::Delta) {
        float mouse = 0.0f;
        if (a.mouse == MouseAxis::X) mouse = _frameMouseDelta.x;
        // Screen y grows downwards; looking up is a positive "Mouse Y".
        else if (a.mouse == MouseAxis::Y) mouse = -_frameMouseDelta.y;
        else if (a.mouse == MouseAxis::Wheel) mouse = _frameWheel;
        // Mouse movement is already an amount for this frame and is not scaled by dt, while sticks
        // and keys are rates. With gamepadSpeed 12 and dt 0.02 a held positive key adds 0.24; 30
        // pixels at sensitivity 0.1 add 3. The sum is not clamped.
        float v = mouse * a.sensitivity + (stick + digital) * a.gamepadSpeed * dt + script;
        if (contributed != _contribution.axes().end()) v += contributed->second.sum;
        if (auto d = _script._deltas.find(a.name); d != _script._deltas.end()) v += d->second;
        return v;
    }
    // Keys come first and a later source must be strictly stronger, so a held key at -1 stands
    // against a stick at 1.
    float best = digital;
    auto consider = [&](float v) {
        if (std::fabs(v) > std::fabs(best)) best = v;
    };
    consider(stick);
    consider(script);
    if (contributed != _contribution.axes().end()) consider(contributed->second.strongest);
    // Scripts and sources may give values beyond the range, so the winner is clamped.
    return std::clamp(best, -1.0f, 1.0f);
}

// Edges come from the combined level of the sources, with frame still holding the previous
// sample's result on entry. Pressing a second bound key while the first is held is therefore no
// new press.
void InputState::evaluateButton(const ButtonBinding& b, ButtonFrame& frame) const {
    bool held = false, pressedSource = false;
    float value = 0.0f;
    for (KeyCode k : b.keys) {
        int slot = keySlot(k);
        if (slot < 0) continue;
        held = held || _keys[slot].held;
        pressedSource = pressedSource || _keys[slot].pressed;
    }
    for (int pb : b.gamepadButtons) {
        held = held || padButtonHeld(pb);
        pressedSource = pressedSource || _padPressed[pb];
    }
    if (auto c = _contribution.buttons().find(b.name); c != _contribution.buttons().end()) {
        held = held || c->second.held;
        pressedSource = pressedSource || c->second.tapped;
    }
    if (auto s = _script._buttons.find(b.name); s != _script._buttons.end()) held = held || s->second;
    // Digital sources read as 1; a trigger reads as how far it is pulled.
    value = held ? 1.0f : 0.0f;
    // A partly pulled trigger gives a value without holding the button: at 0.3 with a threshold of
    // 0.5, value is 0.3 and held stays false.
    for (int axis : b.gamepadTriggers) {
        float v = std::clamp(padAxis(axis), 0.0f, 1.0f);
        value = std::max(value, v);
        held = held || v >= _bindings.triggerThreshold;
    }

    const bool wasHeld = frame.held;
    // A press and release between two samples still counts as one press in this frame.
    const bool tap = !wasHeld && !held && pressedSource;
    frame.held = held;
    // A tap sets pressed and released in the same frame while held remains false.
    frame.pressed = (!wasHeld && held) || tap;
    frame.released = (wasHeld && !held) || tap;
    frame.value = value;
}

// The order matters. Sources read this frame's keys, pointer and touches, so devices settle first;
// evaluation needs the finished contributions. A source that asks for a virtual axis or button
// here still gets last frame's value.
void InputState::sample(float dt) {
    ++_samples;
    sampleDevices();
    _contribution.clear();
    for (InputSource* s : _sources) s->contribute(*this, _contribution);
    for (size_t i = 0; i < _bindings.axes.size(); ++i) _axisValues[i] = evaluateAxis(_bindings.axes[i], dt);
    for (size_t i = 0; i < _bindings.buttons.size(); ++i) evaluateButton(_bindings.buttons[i], _buttonFrames[i]);
    // Cleared only after the axes have read them, which makes scripted deltas last one sample.
    _script._deltas.clear();
}

InputFrame InputState::frame() const {
    InputFrame f;
    f.axes = _axisValues;
    f.buttons.reserve(_buttonFrames.size());
    for (const ButtonFrame& b : _buttonFrames) f.buttons.push_back({b.value, b.held, b.pressed, b.released});
    for (int slot = 0; slot < KeySlots; ++slot) {
        const Track& t = _keys[slot];
        // A tapped key is not held at the sample, so testing held alone would drop its edges.
        if (t.held || t.pressed || t.released) f.keys.push_back({slot, t.held, t.pressed, t.released});
    }
    f.mouse = _frameMouse;
    f.mouseDelta = _frameMouseDelta;
    f.wheel = _frameWheel;
    f.touches = _frameTouches;
    f.touchSeen = _touchSeen;
    f.screen = _screen;
    return f;
}

// Compares counts, not names: bindings reordered or renamed with equal list sizes still fit.
bool InputState::fits(const InputFrame& f) const {
    if (f.axes.size() != _axisValues.size() || f.buttons.size() != _buttonFrames.size()) return false;
    return std::all_of(f.keys.begin(), f.keys.end(), [](const InputFrame::Key& k) { return k.slot >= 0 && k.slot < KeySlots; });
}

void InputState::sampleFrom(const InputFrame& f) {
    ++_samples;
    // The recorded list is sparse, so a key it leaves out must read as up.
    for (Track& k : _keys) k = Track{};
    for (const InputFrame::Key& k : f.keys) {
        if (k.slot < 0 || k.slot >= KeySlots) continue;
        Track& t = _keys[k.slot];
        // down follows the recording too, because latch() compares the next live event with it.
        t.down = t.held = k.held;
        t.pressed = k.pressed;
        t.released = k.released;
    }
    _padPressed.fill(false);
    _frameMouse = _mouse = f.mouse;
    _frameMouseDelta = f.mouseDelta;
    _frameWheel = f.wheel;
    // Live motion gathered before this call is dropped so it cannot leak into a later sample.
    _mouseDelta = {0.0f, 0.0f};
    _wheel = 0.0f;
    _frameTouches = f.touches;
    _touches.clear();
    _touchSeen = f.touchSeen;
    _screen = f.screen;
    _contribution.clear();
    // Run for the sources' own state; the recorded axes and buttons are taken as they are, without
    // these contributions.
    for (InputSource* s : _sources) s->contribute(*this, _contribution);
    // If the frame does not fit, axes and buttons keep their previous values although pointer and
    // touches have already been replaced.
    if (fits(f)) {
        _axisValues = f.axes;
        for (size_t i = 0; i < _buttonFrames.size(); ++i)
            _buttonFrames[i] = {f.buttons[i].value, f.buttons[i].held, f.buttons[i].pressed, f.buttons[i].released};
    }
    _script._deltas.clear();
}

// An axis hides a button of the same name. A button read this way gives its analog value, so a
// trigger can return 0.3.
float InputState::getAxis(const std::string& name) const {
    if (auto it = _axisIndex.find(name); it != _axisIndex.end()) return _axisValues[it->second];
    if (auto it = _buttonIndex.find(name); it != _buttonIndex.end()) return _buttonFrames[it->second].value;
    return 0.0f;
}

bool InputState::getButton(const std::string& name) const {
    auto it = _buttonIndex.find(name);
    return it != _buttonIndex.end() && _buttonFrames[it->second].held;
}

bool InputState::getButtonDown(const std::string& name) const {
    auto it = _buttonIndex.find(name);
    return it != _buttonIndex.end() && _buttonFrames[it->second].pressed;
}

bool InputState::getButtonUp(const std::string& name) const {
    auto it = _buttonIndex.find(name);
    return it != _buttonIndex.end() && _buttonFrames[it->second].released;
}

bool InputState::getKey(KeyCode key) const {
    int slot = keySlot(key);
    return slot >= 0 && _keys[slot].held;
}

// Can be true while getKey() is false, when the key went down and up between two samples.
bool InputState::getKeyDown(KeyCode key) const {
    int slot = keySlot(key);
    return slot >= 0 && _keys[slot].pressed;
}

bool InputState::getKeyUp(KeyCode key) const {
    int slot = keySlot(key);
    return slot >= 0 && _keys[slot].released;
}

bool InputState::getKey(const std::string& name) const {
    auto k = KeyCode::fromName(name);
    return k && getKey(*k);
}

bool InputState::getKeyDown(const std::string& name) const {
    auto k = KeyCode::fromName(name);
    return k && getKeyDown(*k);
}

bool InputState::getKeyUp(const std::string& name) const {
    auto k = KeyCode::fromName(name);
    return k && getKeyUp(*k);
}

// Covers keyboard and pointer buttons, as both live in _keys; gamepad buttons do not count.
bool InputState::anyKey() const {
    return std::any_of(_keys.begin(), _keys.end(), [](const Track& t) { return t.held; });
}

bool InputState::anyKeyDown() const {
    return std::any_of(_keys.begin(), _keys.end(), [](const Track& t) { return t.pressed; });
}

// Flips y by the screen height: 20 pixels from the top of a 720 pixel screen becomes 700.
glm::vec2 InputState::mousePosition() const {
    return {_frameMouse.x, static_cast<float>(_screen.y) - _frameMouse.y};
}

}  // namespace zz
