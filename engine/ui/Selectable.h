#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/UiCall.h"

#include <vector>

namespace zz {

// Where the pointer is relative to a control: fractions of the control's hit rectangle,
// x from the left, y from the bottom.
struct PointerEvent {
    Vector2 local{0.0f};
    bool inside = false;
};

// A control the pointer (mouse or finger) can use. The UI system finds the topmost
// interactable control under the pointer and sends it these events.
class Selectable : public Graphic {
    ZZ_COMPONENT(Selectable, Graphic)

    bool interactable() const { return _interactable; }
    void setInteractable(bool on) { _interactable = on; }
    std::vector<UiCall>& onPointerEnter() { return _onPointerEnter; }
    bool hovered() const { return _hovered; }
    bool pressed() const { return _pressed; }

    virtual void pointerEnter();
    virtual void pointerExit() {}
    virtual void pointerDown(const PointerEvent&) {}
    virtual void pointerDrag(const PointerEvent&) {}
    virtual void pointerUp(const PointerEvent&) {}
    // The rectangle that takes pointer events (an open dropdown reaches below itself).
    virtual UiRect hitRect(const UiRect& rect) const { return rect; }

    void setPointerState(bool hovered, bool pressed) {
        _hovered = hovered;
        _pressed = pressed;
    }

protected:
    Color stateColor(float alpha) const;

    bool _interactable = true;
    std::vector<UiCall> _onPointerEnter;
    bool _hovered = false;
    bool _pressed = false;
};

}  // namespace zz
