/*
 * Draws a bar as two rectangles, background then fill, the fill's width following a fraction that
 * the setters hold within 0..1.
 */
#include "engine/ui/ProgressBar.h"

#include "engine/core/Fields.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(ProgressBar) {
    type.field("fillAmount", &ProgressBar::_fillAmount).range(0.0f, 1.0f);
    type.field("fillColor", &ProgressBar::_fillColor);
}

void ProgressBar::setFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }

// 30 of 120 gives 0.25; a zero or negative maximum empties the bar instead of dividing by it.
void ProgressBar::setCounts(float current, float maximum) {
    setFillAmount(maximum > 0.0f ? current / maximum : 0.0f);
}

Text* ProgressBar::text() const { return getComponentInChildren<Text>(true); }

void ProgressBar::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    painter.fill(rect, tinted(_color, alpha));
    UiRect fill = rect;
    // At 0.25 a bar 200 wide fills 50 from its left edge.
    fill.max.x = rect.min.x + rect.size().x * _fillAmount;
    if (_fillAmount > 0.0f) painter.fill(fill, tinted(_fillColor, alpha));
}

}  // namespace zz
