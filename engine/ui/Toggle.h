#pragma once
#include "engine/ui/Selectable.h"

#include <vector>

namespace zz {

// On or off; a click flips it.
class Toggle : public Selectable {
    ZZ_COMPONENT(Toggle, Selectable)

    bool isOn() const { return _isOn; }
    void setIsOn(bool on);  // a change calls the bindings with the new state
    void setIsOnWithoutNotify(bool on) { _isOn = on; }
    std::vector<UiCall>& onValueChanged() { return _onValueChanged; }

    void pointerUp(const PointerEvent& e) override;
    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

private:
    bool _isOn = false;
    std::vector<UiCall> _onValueChanged;
};

}  // namespace zz
