#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/input/InputSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

template <class T>
class RecordBuilder;

// One on-screen button: the virtual button it holds and where it sits, as fractions of
// the screen (x, y from the top-left, width, height).
struct TouchButton {
    std::string name;
    std::string label;
    Vector4 area{0.0f, 0.0f, 0.1f, 0.1f};
    // When set, the button is shown and pressable only while the object of this name is
    // active: a use button that appears while something usable is in view.
    std::string shownWith;
    static void declareRecord(RecordBuilder<TouchButton>& r);
};

// On-screen controls for phones: a movement stick on the left (a finger that lands in the
// stick area becomes the stick's centre; dragging gives "Horizontal" and "Vertical"), a
// look area on the right (dragging gives "Mouse X" and "Mouse Y"), and buttons that hold
// virtual buttons. Shown only on touch devices unless asked for; works either way.
class TouchControls : public Behaviour, public InputSource {
    ZZ_COMPONENT(TouchControls, Behaviour)

    TouchControls();

    // Stick output: a dead zone, then stretched so full deflection reads exactly 1.
    static Vector2 stickValue(Vector2 offsetPixels, float radiusPixels, float deadZone);

    void contribute(const InputState& input, InputContribution& out) override;
    void onGUI() override;

    bool showAlways() const { return _showAlways; }
    void setShowAlways(bool on) { _showAlways = on; }
    const std::vector<TouchButton>& buttons() const { return _buttons; }
    void setButtons(std::vector<TouchButton> b) {
        _buttons = std::move(b);
        _companions.clear();
    }
    Vector4 stickArea() const { return _stickArea; }
    Vector4 lookArea() const { return _lookArea; }
    float stickRadius() const { return _stickRadius; }  // fraction of the screen height
    Vector2 stick() const { return _stick; }            // this frame's stick value

protected:
    void onEnable() override;
    void onDisable() override;

private:
    bool visible() const;
    // Whether a button is on screen now (its companion object, if it names one, is active).
    bool available(size_t index);
    static bool inside(Vector4 area, Vector2 point, Vector2 screen);

    Vector4 _stickArea{0.0f, 0.35f, 0.4f, 0.65f};
    Vector4 _lookArea{0.4f, 0.0f, 0.6f, 1.0f};
    float _stickRadius = 0.12f;
    float _deadZone = 0.1f;
    float _lookSensitivity = 0.1f;  // "Mouse X" per pixel, like the mouse
    bool _showAlways = false;
    std::vector<TouchButton> _buttons;

    int64_t _stickFinger = -1, _lookFinger = -1;
    Vector2 _stickCentre{0.0f}, _stickAt{0.0f};
    Vector2 _stick{0.0f};
    std::vector<std::string> _heldButtons;
    std::vector<Handle<GameObject>> _companions;
};

}  // namespace zz
