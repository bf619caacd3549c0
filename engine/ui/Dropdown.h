#pragma once
#include "engine/ui/Selectable.h"

#include <string>
#include <vector>

namespace zz {

// One choice of a list; a click opens the list below it, a click on an entry picks it.
class Dropdown : public Selectable {
    ZZ_COMPONENT(Dropdown, Selectable)

    const std::vector<std::string>& options() const { return _options; }
    void setOptions(std::vector<std::string> options);
    int value() const { return _value; }
    // Kept within the options; a change calls the bindings with the new index.
    void setValue(int index);
    void setValueWithoutNotify(int index);
    bool expanded() const { return _expanded; }
    void show() { _expanded = !_options.empty(); }
    void hide() { _expanded = false; }
    std::vector<UiCall>& onValueChanged() { return _onValueChanged; }

    void pointerUp(const PointerEvent& e) override;
    UiRect hitRect(const UiRect& rect) const override;
    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;
    bool drawsText() const override { return true; }

private:
    int clampIndex(int index) const;

    std::vector<std::string> _options;
    int _value = 0;
    bool _expanded = false;
    std::vector<UiCall> _onValueChanged;
};

}  // namespace zz
