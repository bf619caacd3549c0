/*
 * Runs the bound calls when a press is released inside the button; pointer releases go through
 * click, so its interactable check covers them too.
 */
#include "engine/ui/Button.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Button) { type.field("onClick", &Button::_onClick); }

void Button::click() {
    if (_interactable) invokeAll(_onClick);
}

void Button::pointerUp(const PointerEvent& e) {
    if (e.inside) click();
}

void Button::draw(UiPainter& painter, const UiRect& rect, float alpha) const { painter.fill(rect, stateColor(alpha)); }

}  // namespace zz
