#pragma once
#include "engine/ui/Selectable.h"

#include <vector>

namespace zz {

// Calls its bindings when clicked (pressed and released over it).
class Button : public Selectable {
    ZZ_COMPONENT(Button, Selectable)

    std::vector<UiCall>& onClick() { return _onClick; }
    void click();  // as if clicked; nothing when not interactable

    void pointerUp(const PointerEvent& e) override;
    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

private:
    std::vector<UiCall> _onClick;
};

}  // namespace zz
