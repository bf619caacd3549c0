#pragma once
#include "engine/core/WorldSystem.h"
#include "engine/input/Gamepads.h"
#include "engine/input/InputState.h"

#include <functional>
#include <string>

union SDL_Event;

namespace zz {

// The world's input: sampled once at the start of every frame, so every per-frame
// operation and every physics step of the frame sees the same values ("pressed this
// frame" included). Game code reads it through the static accessors below.
class Input : public WorldSystem {
public:
    // Loads content/input/bindings.json; a broken file is logged (see bindingsError()) and
    // leaves no bindings, so the game still runs. Start-up code calls loadBindings() itself
    // to stop on a broken file instead.
    explicit Input(World& world);
    ~Input() override;

    int order() const override { return -1000; }  // before every other system's beginFrame
    void beginFrame() override;

    // Throws InputBindingsError naming the file and place.
    void loadBindings(const std::string& path);
    const std::string& bindingsError() const { return _bindingsError; }
    static std::string defaultBindingsPath();
    static std::string defaultMappingPath();

    // Recording and playback of a run: `recorder` is handed every frame's sampled values with
    // the frame time; `playback`, when set, gives each frame's values instead of the devices
    // (null: this frame samples the devices as usual).
    using FrameRecorder = std::function<void(const InputFrame& frame, float realDeltaTime)>;
    using FramePlayback = std::function<const InputFrame*()>;
    void setRecorder(FrameRecorder recorder) { _recorder = std::move(recorder); }
    void setPlayback(FramePlayback playback) { _playback = std::move(playback); }

    InputState& state() { return _state; }
    const InputState& state() const { return _state; }
    ScriptedInput& script() { return _state.script(); }

    // Starts gamepads with the pinned controller mappings of content/input/.
    bool enableGamepads();
    Gamepads& gamepads() { return _gamepads; }
    // For the window's event pump: feeds one SDL event; false when input ignores it.
    bool handleEvent(const SDL_Event& event);

    // --- game code's view of the current world's input (neutral values without a world) ---
    static float getAxis(const std::string& name);
    static float getAxisRaw(const std::string& name) { return getAxis(name); }  // no smoothing anywhere
    static bool getButton(const std::string& name);
    static bool getButtonDown(const std::string& name);
    static bool getButtonUp(const std::string& name);
    static bool getKey(const std::string& keyName);
    static bool getKeyDown(const std::string& keyName);
    static bool getKeyUp(const std::string& keyName);
    static bool getKey(KeyCode key);
    static bool getKeyDown(KeyCode key);
    static bool getKeyUp(KeyCode key);
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static bool anyKey();
    static bool anyKeyDown();
    static glm::vec2 mousePosition();  // screen point: pixels from the bottom-left
    static bool touchSupported();

    static Input* current();

private:
    InputState _state;
    Gamepads _gamepads;
    std::string _bindingsError;
    FrameRecorder _recorder;
    FramePlayback _playback;
};

// The system cursor, as game code sets it; the window applies it every frame.
// Harmless where the device has no cursor.
class Cursor {
public:
    static void setLocked(bool locked);
    static bool locked();
    static void setVisible(bool visible);
    static bool visible();
};

}  // namespace zz
