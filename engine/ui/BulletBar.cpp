/*
 * Draws an ammunition bar and keeps two optional text elements in step with its round counts.
 * Setting a count rewrites both texts at once, while drawing depends only on the fill amount, clip
 * size and colours. The counts and the fill amount are independent: changing current does not move
 * the bar, so callers set both.
 */
#include "engine/ui/BulletBar.h"

#include "engine/core/Fields.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zz {

ZZ_DEFINE_COMPONENT(BulletBar) {
    type.field("fillAmount", &BulletBar::_fillAmount).range(0.0f, 1.0f);
    type.field("clipSize", &BulletBar::_clipSize).range(0, 10000);
    type.field("current", &BulletBar::_current).range(0, 1e9f);
    type.field("maximum", &BulletBar::_maximum).range(0, 1e9f);
    type.field("currentText", &BulletBar::_currentText);
    type.field("reserveText", &BulletBar::_reserveText);
    type.field("fillColor", &BulletBar::_fillColor);
}

void BulletBar::setFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }
void BulletBar::setClipSize(int size) { _clipSize = std::max(0, size); }

void BulletBar::setCurrent(int rounds) {
    _current = std::max(0, rounds);
    refreshTexts();
}

void BulletBar::setMaximum(int rounds) {
    _maximum = std::max(0, rounds);
    refreshTexts();
}

// Either handle may be empty, in which case that number is simply not shown.
void BulletBar::refreshTexts() {
    if (Text* t = _currentText.get()) t->setText(std::to_string(_current));
    if (Text* t = _reserveText.get()) t->setText(std::to_string(_maximum));
}

int BulletBar::litCells() const {
    if (_clipSize <= 1) return _fillAmount > 0.0f ? 1 : 0;
    return static_cast<int>(std::lround(_fillAmount * static_cast<float>(_clipSize)));
}

void BulletBar::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    painter.fill(rect, tinted(_color, alpha));
    // Handling 0 and 1 here also keeps the division by the clip size below from dividing by zero.
    if (_clipSize <= 1) {
        UiRect fill = rect;
        fill.max.x = rect.min.x + rect.size().x * _fillAmount;
        if (_fillAmount > 0.0f) painter.fill(fill, tinted(_fillColor, alpha));
        return;
    }
    const float cell = rect.size().x / static_cast<float>(_clipSize);
    // The gap is at most a fifth of a cell, so narrow cells stay visible: 200 units over 10 cells
    // give 20 each with a gap of 2, while 120 over 60 give 2 each with 0.4. Half of it is taken
    // from each side.
    const float gap = std::min(2.0f, cell * 0.2f);
    const int lit = litCells();
    for (int i = 0; i < lit; ++i) {
        UiRect c{{rect.min.x + cell * i + gap * 0.5f, rect.min.y}, {rect.min.x + cell * (i + 1) - gap * 0.5f, rect.max.y}};
        painter.fill(c, tinted(_fillColor, alpha));
    }
}

}  // namespace zz
