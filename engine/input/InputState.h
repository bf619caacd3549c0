#pragma once
#include "engine/input/InputBindings.h"
#include "engine/input/InputSource.h"
#include "engine/input/KeyCode.h"

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zz {

class InputState;

// Input written by a script instead of a device (the headless runner's --input file,
// tests). Axis and button values are held until changed; mouse deltas last one sample.
class ScriptedInput {
public:
    explicit ScriptedInput(InputState& input) : _input(input) {}

    void setAxis(const std::string& name, float value) { _axes[name] = value; }
    void setButton(const std::string& name, bool down) { _buttons[name] = down; }
    void setKey(const std::string& keyName, bool down);  // unknown names are ignored
    void setKey(KeyCode key, bool down);
    // Adds to a delta axis ("Mouse X", "Mouse Y", "Mouse ScrollWheel") for the next sample only.
    void addMouseDelta(const std::string& name, float value) { _deltas[name] += value; }
    void clear();

private:
    friend class InputState;
    InputState& _input;
    std::map<std::string, float> _axes;
    std::map<std::string, bool> _buttons;
    std::map<std::string, float> _deltas;
};

enum class TouchPhase { Began, Moved, Ended };

struct TouchPoint {
    int64_t id = 0;
    glm::vec2 position{0.0f};  // pixels, origin top-left, y down
    glm::vec2 start{0.0f};     // where the finger went down
    glm::vec2 delta{0.0f};     // movement since the previous sample
    bool began = false;        // went down since the previous sample
    bool ended = false;        // lifted since the previous sample (last sample it is listed)
};

// What one sample of the input layer produced: the values every query of that frame returns.
// A recording of a run is one of these per frame; playing them back gives game code exactly
// the input it had.
struct InputFrame {
    struct Button {
        float value = 0.0f;
        bool held = false;
        bool pressed = false;
        bool released = false;
        bool operator==(const Button&) const = default;
    };
    struct Key {
        int slot = 0;  // a key code below 512, or 512 + a pointer button
        bool held = false;
        bool pressed = false;
        bool released = false;
        bool operator==(const Key&) const = default;
    };
    std::vector<float> axes;        // in the order of the bindings' axes
    std::vector<Button> buttons;    // in the order of the bindings' buttons
    std::vector<Key> keys;          // only keys that are held, pressed or released
    glm::vec2 mouse{0.0f}, mouseDelta{0.0f};
    float wheel = 0.0f;
    std::vector<TouchPoint> touches;
    bool touchSeen = false;
    glm::ivec2 screen{1280, 720};

    static constexpr int kKeySlots = 512 + KeyCode::MouseButtonCount;
};

// The whole input layer without the engine around it: raw device state fed by the
// event pump or a script, and the virtual axes and buttons computed from it once per
// frame by sample(). Every query between two samples returns that frame's values.
class InputState {
public:
    explicit InputState(InputBindings bindings = {});
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    void setBindings(InputBindings bindings);
    const InputBindings& bindings() const { return _bindings; }
    bool hasAxis(const std::string& name) const;    // axes and buttons both read as axes
    bool hasButton(const std::string& name) const;

    // --- feeding; called by the window's event pump, gamepads and scripts ---
    void feedKey(KeyCode key, bool down);              // also pointer buttons as "mouse N"
    void feedMouseButton(int button, bool down) { feedKey(KeyCode::mouse(button), down); }
    void feedMouseMotion(float x, float y, float dx, float dy);  // pixels, top-left origin
    void feedMousePosition(float x, float y);
    void feedMouseWheel(float steps);                   // positive away from the user
    void feedGamepadAxis(int pad, int axis, float value);  // value already in -1..1
    void feedGamepadButton(int pad, int button, bool down);
    void removeGamepad(int pad);
    void feedTouch(int64_t finger, TouchPhase phase, float x, float y);  // pixels, top-left
    void releaseAll();                                  // focus lost: nothing stays held
    void setScreenSize(int width, int height);
    glm::ivec2 screenSize() const { return _screen; }
    ScriptedInput& script() { return _script; }

    void addSource(InputSource* source);
    void removeSource(InputSource* source);

    // Takes this frame's values. `dt` is the unscaled frame time (gamepad look speed).
    void sample(float dt);
    // This frame's values, as sample() left them.
    InputFrame frame() const;
    // Takes this frame's values from a recorded frame instead of the devices: every query
    // then answers as it did in the recorded frame. Sources still see the recorded pointer
    // and touches, so their own state follows. The frame's axes and buttons must match the
    // bindings (InputFrame::fits).
    void sampleFrom(const InputFrame& frame);
    // Whether a frame's axis and button lists fit these bindings.
    bool fits(const InputFrame& frame) const;

    // --- this frame's values; unknown names read as 0 / false ---
    float getAxis(const std::string& name) const;
    bool getButton(const std::string& name) const;
    bool getButtonDown(const std::string& name) const;
    bool getButtonUp(const std::string& name) const;
    bool getKey(KeyCode key) const;
    bool getKeyDown(KeyCode key) const;
    bool getKeyUp(KeyCode key) const;
    bool getKey(const std::string& name) const;
    bool getKeyDown(const std::string& name) const;
    bool getKeyUp(const std::string& name) const;
    bool getMouseButton(int button) const { return getKey(KeyCode::mouse(button)); }
    bool getMouseButtonDown(int button) const { return getKeyDown(KeyCode::mouse(button)); }
    bool getMouseButtonUp(int button) const { return getKeyUp(KeyCode::mouse(button)); }
    bool anyKey() const;
    bool anyKeyDown() const;
    // The pointer as a screen point: pixels from the bottom-left corner, y up,
    // the convention of screen rays. guiMousePosition() is the same point from the top-left.
    glm::vec2 mousePosition() const;
    glm::vec2 guiMousePosition() const { return _frameMouse; }
    glm::vec2 mouseDelta() const { return _frameMouseDelta; }
    float mouseWheel() const { return _frameWheel; }
    const std::vector<TouchPoint>& touches() const { return _frameTouches; }
    bool touchSupported() const { return _touchSeen; }

    // Cursor state; the window applies it (hidden, held in the window and relative motion
    // while locked). Harmless where there is no cursor.
    void setCursorLocked(bool locked) { _cursorLocked = locked; }
    bool cursorLocked() const { return _cursorLocked; }
    void setCursorVisible(bool visible) { _cursorVisible = visible; }
    bool cursorVisible() const { return _cursorVisible; }

    uint64_t sampleCount() const { return _samples; }

private:
    friend class ScriptedInput;
    static constexpr int KeySlots = 512 + KeyCode::MouseButtonCount;
    static constexpr int PadAxes = 6;
    static constexpr int PadButtons = 21;

    struct Track {  // a key, pointer button or pad button: raw level plus latches
        bool down = false;
        bool wentDown = false;
        bool wentUp = false;
        // frame values
        bool held = false;
        bool pressed = false;
        bool released = false;
    };
    struct Pad {
        std::array<float, PadAxes> axes{};
        std::array<Track, PadButtons> buttons{};
    };
    struct ButtonFrame {
        float value = 0.0f;
        bool held = false;
        bool pressed = false;
        bool released = false;
    };

    static int keySlot(KeyCode key);
    static void latch(Track& t, bool down);
    static void settle(Track& t);
    void rebuildIndex();
    void sampleDevices();
    float padAxis(int axis) const;
    bool padButtonHeld(int button) const;
    float evaluateAxis(const AxisBinding& a, float dt) const;
    void evaluateButton(const ButtonBinding& b, ButtonFrame& frame) const;

    InputBindings _bindings;
    std::unordered_map<std::string, size_t> _axisIndex;
    std::unordered_map<std::string, size_t> _buttonIndex;
    std::vector<float> _axisValues;
    std::vector<ButtonFrame> _buttonFrames;

    std::array<Track, KeySlots> _keys{};
    std::map<int, Pad> _pads;
    std::array<bool, PadButtons> _padPressed{};  // combined over pads for this frame
    glm::vec2 _mouse{0.0f}, _mouseDelta{0.0f};
    float _wheel = 0.0f;
    glm::vec2 _frameMouse{0.0f}, _frameMouseDelta{0.0f};
    float _frameWheel = 0.0f;
    struct RawTouch {
        TouchPoint point;
        glm::vec2 lastSampled{0.0f};
    };
    std::vector<RawTouch> _touches;
    std::vector<TouchPoint> _frameTouches;
    bool _touchSeen = false;
    glm::ivec2 _screen{1280, 720};
    ScriptedInput _script{*this};
    std::vector<InputSource*> _sources;
    InputContribution _contribution;
    bool _cursorLocked = false;
    bool _cursorVisible = true;
    uint64_t _samples = 0;
};

}  // namespace zz
