/*
 * A release inside the control flips the state through setIsOn, so clicks and code reach the
 * bindings the same way.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Toggle) {
    type.field("isOn", &Toggle::_isOn);
    type.field("onValueChanged", &Toggle::_onValueChanged);
}

void Toggle::setIsOn(bool on) {
    if (on == _isOn) return;
    // Stored before the calls, so a binding that reads isOn sees the new state, and one that sets
    // it again causes no second round.
    _isOn = on;
    invokeAll(_onValueChanged, _isOn);
}

void Toggle::pointerUp(const PointerEvent& e) {
    if (e.inside && _interactable) setIsOn(!_isOn);
}

void Toggle::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    // A square box on the left of the element; its label is a child text.
    const float side = std::min(rect.size().x, rect.size().y);
    UiRect box{rect.min, rect.min + Vector2(side)};
    painter.fill(box, stateColor(alpha));
    if (_isOn) {
        // A box of side 40 gets an inset of 10, leaving a mark 20 by 20.
        const Vector2 inset(side * 0.25f);
        painter.fill({box.min + inset, box.max - inset}, tinted(Color(0.1f, 0.1f, 0.1f, 1.0f), alpha));
    }
}

}  // namespace zz
