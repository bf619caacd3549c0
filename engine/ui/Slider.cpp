/*
 * Maps a pointer position along the control to a value, and the value back to the width of the
 * fill. Dragging and moving a limit both go through setValue, which constrains first and calls the
 * bindings only if the result differs.
 */
#include "engine/ui/Slider.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Slider) {
    type.field("minValue", &Slider::_minValue);
    type.field("maxValue", &Slider::_maxValue);
    type.field("value", &Slider::_value);
    type.field("wholeNumbers", &Slider::_wholeNumbers);
    type.field("fillColor", &Slider::_fillColor);
    type.field("onValueChanged", &Slider::_onValueChanged);
}

void Slider::setMinValue(float v) {
    _minValue = v;
    setValue(_value);
}

void Slider::setMaxValue(float v) {
    _maxValue = v;
    setValue(_value);
}

// Limits in reverse order are sorted, as std::clamp needs. Rounding comes before clamping, so a
// fractional limit can be returned: 9.7 with a maximum of 9.5 gives 9.5.
float Slider::constrained(float v) const {
    const float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    if (_wholeNumbers) v = std::round(v);
    return std::clamp(v, lo, hi);
}

void Slider::setValue(float v) {
    const float next = constrained(v);
    if (next == _value) return;
    _value = next;
    invokeAll(_onValueChanged, _value);
}

void Slider::setValueWithoutNotify(float v) { _value = constrained(v); }

// Reversed limits work too: minimum 10, maximum 0 and value 7 give -3 / -10 = 0.3.
float Slider::normalizedValue() const {
    const float span = _maxValue - _minValue;
    return span == 0.0f ? 0.0f : (_value - _minValue) / span;
}

void Slider::pointerDrag(const PointerEvent& e) {
    if (!_interactable) return;
    setValue(_minValue + std::clamp(e.local.x, 0.0f, 1.0f) * (_maxValue - _minValue));
}

void Slider::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    painter.fill(rect, stateColor(alpha));
    const float n = std::clamp(normalizedValue(), 0.0f, 1.0f);
    UiRect fill = rect;
    fill.max.x = rect.min.x + rect.size().x * n;
    painter.fill(fill, tinted(_fillColor, alpha));
}

}  // namespace zz
