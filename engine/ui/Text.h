#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTypes.h"

#include <string>

namespace zz {

// A string drawn in its element's rectangle, in a TrueType face at a pixel size (scaled by
// the canvas), rasterised for the size it has on screen.
class Text : public Graphic {
    ZZ_COMPONENT(Text, Graphic)

    const std::string& text() const { return _text; }
    void setText(std::string text) { _text = std::move(text); }
    int fontSize() const { return _fontSize; }
    void setFontSize(int size) { _fontSize = size; }
    FontStyle fontStyle() const { return _fontStyle; }
    void setFontStyle(FontStyle s) { _fontStyle = s; }
    TextAnchor alignment() const { return _alignment; }
    void setAlignment(TextAnchor a) { _alignment = a; }
    bool wrap() const { return _wrap; }
    void setWrap(bool wrap) { _wrap = wrap; }
    // The face: a font file under content/ ("fonts/DejaVuSansMono.ttf"); empty is DejaVu Sans.
    const std::string& font() const { return _font; }
    void setFont(std::string face) { _font = std::move(face); }

    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

    bool drawsText() const override { return true; }

private:
    std::string _text;
    int _fontSize = 14;
    FontStyle _fontStyle = FontStyle::Normal;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    bool _wrap = true;
    std::string _font;
};

}  // namespace zz
