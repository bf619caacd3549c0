/*
 * Samples input once per frame into one InputState and answers the static queries of game code
 * from it. beginFrame() drains controller events, then fills the state from a playback frame or
 * from the devices, and lastly hands the result to the recorder. Events from a window's pump
 * arrive separately through handleEvent(). The static accessors reach the current world's Input
 * through withState(), which gives a fixed answer when there is no world.
 */
#include "engine/input/Input.h"

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/SdlInput.h"

namespace zz {

Input::Input(World& world) : WorldSystem(world) {
    try {
        loadBindings(defaultBindingsPath());
    } catch (const InputBindingsError& e) {
        _bindingsError = e.what();
        log(_bindingsError);
    }
}

Input::~Input() = default;

std::string Input::defaultBindingsPath() { return Assets::path("input/bindings.json"); }
std::string Input::defaultMappingPath() { return Assets::path("input/gamecontrollerdb.txt"); }

void Input::loadBindings(const std::string& path) {
    // loadFile() throws before setBindings() runs, so a failed reload keeps the bindings in use
    // and the earlier error text.
    _state.setBindings(InputBindings::loadFile(path));
    _bindingsError.clear();
}

void Input::beginFrame() {
    // Has to come before sampling, so that pad changes queued since the last frame count in this
    // one. Does nothing until enableGamepads() has opened the pads.
    _gamepads.pump(_state);
    const float dt = world().clock().unscaledDeltaTime;
    const InputFrame* recorded = _playback ? _playback() : nullptr;
    if (recorded) _state.sampleFrom(*recorded);
    else _state.sample(dt);
    // Runs after either source, so a played-back frame is recorded too.
    if (_recorder) _recorder(_state.frame(), dt);
}

bool Input::enableGamepads() {
    bool ok = _gamepads.open(defaultMappingPath());
    // A false result may mean only that the mapping file failed; the pads can be open and working
    // all the same.
    if (!ok) log(_gamepads.error());
    return ok;
}

bool Input::handleEvent(const SDL_Event& event) { return feedSdlEvent(event, _state, &_gamepads); }

Input* Input::current() {
    World* w = World::current();
    // system<Input>() creates the Input on first use, so even a plain query can load the bindings
    // file.
    return w ? &w->system<Input>() : nullptr;
}

namespace {
template <class F>
auto withState(F&& f, decltype(f(std::declval<const InputState&>())) neutral) {
    Input* in = Input::current();
    return in ? f(in->state()) : neutral;
}
}  // namespace

float Input::getAxis(const std::string& n) { return withState([&](const InputState& s) { return s.getAxis(n); }, 0.0f); }
bool Input::getButton(const std::string& n) { return withState([&](const InputState& s) { return s.getButton(n); }, false); }
bool Input::getButtonDown(const std::string& n) {
    return withState([&](const InputState& s) { return s.getButtonDown(n); }, false);
}
bool Input::getButtonUp(const std::string& n) { return withState([&](const InputState& s) { return s.getButtonUp(n); }, false); }
bool Input::getKey(const std::string& n) { return withState([&](const InputState& s) { return s.getKey(n); }, false); }
bool Input::getKeyDown(const std::string& n) { return withState([&](const InputState& s) { return s.getKeyDown(n); }, false); }
bool Input::getKeyUp(const std::string& n) { return withState([&](const InputState& s) { return s.getKeyUp(n); }, false); }
bool Input::getKey(KeyCode k) { return withState([&](const InputState& s) { return s.getKey(k); }, false); }
bool Input::getKeyDown(KeyCode k) { return withState([&](const InputState& s) { return s.getKeyDown(k); }, false); }
bool Input::getKeyUp(KeyCode k) { return withState([&](const InputState& s) { return s.getKeyUp(k); }, false); }
bool Input::getMouseButton(int b) { return withState([&](const InputState& s) { return s.getMouseButton(b); }, false); }
bool Input::getMouseButtonDown(int b) {
    return withState([&](const InputState& s) { return s.getMouseButtonDown(b); }, false);
}
bool Input::getMouseButtonUp(int b) { return withState([&](const InputState& s) { return s.getMouseButtonUp(b); }, false); }
bool Input::anyKey() { return withState([](const InputState& s) { return s.anyKey(); }, false); }
bool Input::anyKeyDown() { return withState([](const InputState& s) { return s.anyKeyDown(); }, false); }
glm::vec2 Input::mousePosition() {
    return withState([](const InputState& s) { return s.mousePosition(); }, glm::vec2(0.0f));
}
bool Input::touchSupported() { return withState([](const InputState& s) { return s.touchSupported(); }, false); }

// Without a current world the request is dropped, not kept for a later one.
void Cursor::setLocked(bool locked) {
    if (Input* in = Input::current()) in->state().setCursorLocked(locked);
}
bool Cursor::locked() { return withState([](const InputState& s) { return s.cursorLocked(); }, false); }
void Cursor::setVisible(bool visible) {
    if (Input* in = Input::current()) in->state().setCursorVisible(visible);
}
// The one query whose neutral answer is true: with no world the cursor counts as visible.
bool Cursor::visible() { return withState([](const InputState& s) { return s.cursorVisible(); }, true); }

}  // namespace zz
