#pragma once
#include "engine/ui/Graphic.h"

namespace zz {

class Text;

// The widget kit's progress bar: a background (the graphic's colour) filled from the left
// by the fill amount in the fill colour, with an optional child text (the health bar's
// percentage). Setting counts fills it by current / maximum.
class ProgressBar : public Graphic {
    ZZ_COMPONENT(ProgressBar, Graphic)

    float fillAmount() const { return _fillAmount; }
    void setFillAmount(float amount);  // kept within 0..1
    void setCounts(float current, float maximum);
    Color fillColor() const { return _fillColor; }
    void setFillColor(Color c) { _fillColor = c; }
    // The first text among the bar's children (or on the bar itself); null when none.
    Text* text() const;

    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

private:
    float _fillAmount = 1.0f;
    Color _fillColor{0.8f, 0.1f, 0.1f, 1.0f};
};

}  // namespace zz
