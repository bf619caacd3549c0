/*
 * Passes a string and its style to the painter, with the graphic's colour tinted by the given
 * alpha.
 */
#include "engine/ui/Text.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiPainter.h"

namespace zz {

ZZ_DEFINE_COMPONENT(Text) {
    type.field("text", &Text::_text);
    type.field("fontSize", &Text::_fontSize).range(1, 300);
    type.field("fontStyle", &Text::_fontStyle);
    type.field("alignment", &Text::_alignment);
    type.field("wrap", &Text::_wrap);
    type.field("font", &Text::_font);
}

void Text::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    if (_text.empty()) return;
    // The font size is passed as stored, with no canvas scale applied here.
    painter.text(rect, _text, static_cast<float>(_fontSize), _fontStyle, _alignment, tinted(_color, alpha), _wrap,
                 _font);
}

}  // namespace zz
