/*
 * Calls the enter bindings and shades the graphic's colour for controls built on it.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Selectable) {
    type.field("interactable", &Selectable::_interactable);
    type.field("onPointerEnter", &Selectable::_onPointerEnter);
}

void Selectable::pointerEnter() {
    if (_interactable) invokeAll(_onPointerEnter);
}

Color Selectable::stateColor(float alpha) const {
    // Disabled wins over pressed, and pressed over hovered; disabled also halves the alpha below.
    float shade = !_interactable ? 0.6f : _pressed ? 0.75f : _hovered ? 0.9f : 1.0f;
    Color c = _color;
    return {c.r * shade, c.g * shade, c.b * shade, c.a * alpha * (_interactable ? 1.0f : 0.5f)};
}

}  // namespace zz
