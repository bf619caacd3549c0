#pragma once
#include "engine/ui/Selectable.h"

#include <vector>

namespace zz {

// A value between a minimum and a maximum, dragged along the control.
class Slider : public Selectable {
    ZZ_COMPONENT(Slider, Selectable)

    float minValue() const { return _minValue; }
    void setMinValue(float v);
    float maxValue() const { return _maxValue; }
    void setMaxValue(float v);
    float value() const { return _value; }
    // Kept within [minimum, maximum] (whole numbers when asked); a change calls the bindings.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    bool wholeNumbers() const { return _wholeNumbers; }
    void setWholeNumbers(bool on) { _wholeNumbers = on; }
    std::vector<UiCall>& onValueChanged() { return _onValueChanged; }
    Color fillColor() const { return _fillColor; }
    void setFillColor(Color c) { _fillColor = c; }

    void pointerDown(const PointerEvent& e) override { pointerDrag(e); }
    void pointerDrag(const PointerEvent& e) override;
    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

private:
    float constrained(float v) const;

    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    float _value = 0.0f;
    bool _wholeNumbers = false;
    Color _fillColor{0.8f, 0.1f, 0.1f, 1.0f};
    std::vector<UiCall> _onValueChanged;
};

}  // namespace zz
