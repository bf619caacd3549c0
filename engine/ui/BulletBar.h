#pragma once
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"

namespace zz {

class Text;

// The widget kit's bullet bar: one cell per round of a clip (clip size), the first
// fill amount × clip size of them lit, plus texts for the rounds in the clip (current)
// and in reserve (maximum), rewritten whenever the counts are set. With a clip size of 0 or 1 it is
// a plain bar.
class BulletBar : public Graphic {
    ZZ_COMPONENT(BulletBar, Graphic)

    float fillAmount() const { return _fillAmount; }
    void setFillAmount(float amount);  // kept within 0..1
    int clipSize() const { return _clipSize; }
    void setClipSize(int size);
    int current() const { return _current; }
    void setCurrent(int rounds);
    int maximum() const { return _maximum; }
    void setMaximum(int rounds);
    Text* currentText() const { return _currentText.get(); }
    void setCurrentText(Text* t) { _currentText = t; }
    Text* reserveText() const { return _reserveText.get(); }
    void setReserveText(Text* t) { _reserveText = t; }
    Color fillColor() const { return _fillColor; }
    void setFillColor(Color c) { _fillColor = c; }
    int litCells() const;

    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

private:
    void refreshTexts();

    float _fillAmount = 1.0f;
    int _clipSize = 0;
    int _current = 0;
    int _maximum = 0;
    Handle<Text> _currentText;
    Handle<Text> _reserveText;
    Color _fillColor{0.95f, 0.8f, 0.2f, 1.0f};
};

}  // namespace zz
