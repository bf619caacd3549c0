#pragma once
// Timed input events for headless runs, read from a JSON array:
//   {"time": 1.0, "axis": "Horizontal", "value": 1}      held until changed
//   {"time": 2.0, "button": "Jump", "state": "down"}     or "up"
//   {"time": 2.5, "key": "Escape", "state": "down"}
//   {"time": 3.0, "mouse": "Mouse X", "value": 4}        for that frame only
// An event is applied at the first frame whose game time has reached its time.
#include <string>
#include <vector>

namespace zz {
class InputState;
}

namespace zz::app {

class InputScript {
public:
    struct Event {
        enum class Kind { Axis, Button, Key, Mouse };
        double time = 0.0;
        Kind kind = Kind::Axis;
        std::string name;
        float value = 0.0f;
        bool down = false;
    };

    // Throws std::runtime_error naming the file and the event at fault. Axis, button and
    // mouse names are checked against `bindings` when given, key names always.
    static InputScript read(const std::string& path, const InputState* bindings);
    static InputScript parse(const std::string& text, const std::string& file, const InputState* bindings);

    // Feeds every event due by `frameTime` (the game time of the frame about to run) into the
    // input's script; each event is applied once.
    void apply(double frameTime, InputState& input);
    bool finished() const { return _next >= _events.size(); }
    const std::vector<Event>& events() const { return _events; }

private:
    std::vector<Event> _events;  // sorted by time, stable for equal times
    size_t _next = 0;
};

}  // namespace zz::app
