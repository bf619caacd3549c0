/*
 * Runs a pick-one list: a click on the closed box opens it, a click on the open list picks a row
 * and closes it. hitRect(), pointerUp() and draw() rely on the same layout, rows as tall as the
 * box stacked below it with y pointing up, so they must change together.
 */
#include "engine/ui/Dropdown.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Dropdown) {
    type.field("options", &Dropdown::_options);
    type.field("value", &Dropdown::_value);
    type.field("onValueChanged", &Dropdown::_onValueChanged);
}

int Dropdown::clampIndex(int index) const {
    // An empty list has no last index to clamp to, so 0 stands for "nothing"; draw() therefore
    // checks for options before indexing.
    if (_options.empty()) return 0;
    return std::clamp(index, 0, static_cast<int>(_options.size()) - 1);
}

void Dropdown::setOptions(std::vector<std::string> options) {
    _options = std::move(options);
    // A shorter list can move the choice, as index 4 becomes 2 with three entries, and the
    // bindings are not called.
    _value = clampIndex(_value);
}

void Dropdown::setValue(int index) {
    const int next = clampIndex(index);
    if (next == _value) return;
    _value = next;
    invokeAll(_onValueChanged, _value);
}

void Dropdown::setValueWithoutNotify(int index) { _value = clampIndex(index); }

UiRect Dropdown::hitRect(const UiRect& rect) const {
    if (!_expanded) return rect;
    UiRect r = rect;
    // With a 30-high box and three options the bottom drops by 90, giving four equal rows.
    r.min.y -= rect.size().y * static_cast<float>(_options.size());
    return r;
}

void Dropdown::pointerUp(const PointerEvent& e) {
    if (!_interactable || !e.inside) {
        hide();
        return;
    }
    if (!_expanded) {
        show();
        return;
    }
    // Rows from the top: the closed box, then one row per option.
    const int rows = static_cast<int>(_options.size()) + 1;
    // With three options there are four rows: a local y of 0.6 gives 0.4 * 4 = 1.6, so row 1,
    // which is option 0. The clamp keeps a click on the very bottom edge in the last row.
    const int row = std::clamp(static_cast<int>((1.0f - e.local.y) * rows), 0, rows - 1);
    if (row > 0) setValue(row - 1);
    hide();
}

void Dropdown::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    painter.fill(rect, stateColor(alpha));
    const Color ink = tinted(Color(0.1f, 0.1f, 0.1f, 1.0f), alpha);
    const float size = rect.size().y * 0.6f;
    if (!_options.empty())
        painter.text(rect, _options[static_cast<size_t>(_value)], size, FontStyle::Normal, TextAnchor::MiddleLeft, ink,
                     false);
    if (!_expanded) return;
    const float h = rect.size().y;
    for (size_t i = 0; i < _options.size(); ++i) {
        UiRect row{{rect.min.x, rect.min.y - h * static_cast<float>(i + 1)}, {rect.max.x, rect.min.y - h * static_cast<float>(i)}};
        const bool current = static_cast<int>(i) == _value;
        painter.fill(row, tinted(current ? Color(0.8f, 0.8f, 0.9f, 1.0f) : Color(0.95f, 0.95f, 0.95f, 1.0f), alpha));
        painter.text(row, _options[i], size, FontStyle::Normal, TextAnchor::MiddleLeft, ink, false);
    }
}

}  // namespace zz
