#pragma once
#include <string>
#include <unordered_map>

namespace zz {

class InputState;

// What an extra input source (the on-screen touch controls) says about the
// virtual axes and buttons in one sample. Absolute axes keep the strongest
// value of all sources; delta axes add up; a button is held if any source holds it.
class InputContribution {
public:
    struct Button {
        bool held = false;
        bool tapped = false;  // went down and up again since the last sample
    };

    void axis(const std::string& name, float value) {
        auto [it, fresh] = _axes.try_emplace(name, value);
        if (!fresh) it->second.push(value);
    }
    void button(const std::string& name, bool held, bool tapped = false) {
        Button& b = _buttons[name];
        b.held = b.held || held;
        b.tapped = b.tapped || tapped;
    }

    // Every value given for one axis, combined later by the axis' kind.
    struct AxisValues {
        AxisValues(float v) : sum(v), strongest(v) {}
        void push(float v) {
            sum += v;
            if (v * v > strongest * strongest) strongest = v;
        }
        float sum;
        float strongest;
    };

    const std::unordered_map<std::string, AxisValues>& axes() const { return _axes; }
    const std::unordered_map<std::string, Button>& buttons() const { return _buttons; }
    void clear() {
        _axes.clear();
        _buttons.clear();
    }

private:
    std::unordered_map<std::string, AxisValues> _axes;
    std::unordered_map<std::string, Button> _buttons;
};

// A device that is not a plain key, pointer or pad: it reads the raw state
// (touches, screen size) and contributes to virtual axes and buttons at each sample.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void contribute(const InputState& input, InputContribution& out) = 0;
};

}  // namespace zz
