#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiRect.h"

namespace zz {

// Placement of a UI element inside its parent's rectangle. The anchors are fractions of the
// parent's rectangle, the pivot a fraction of the element's own; the object's transform
// gives the offset of the pivot from its anchor point (local position x, y in canvas units)
// and a scale about the pivot (local scale x, y), so "set the bar's horizontal scale" works.
// An element without this component fills its parent.
class RectTransform : public Component {
    ZZ_COMPONENT(RectTransform, Component)

    Vector2 anchorMin() const { return _anchorMin; }
    void setAnchorMin(Vector2 a) { _anchorMin = a; }
    Vector2 anchorMax() const { return _anchorMax; }
    void setAnchorMax(Vector2 a) { _anchorMax = a; }
    Vector2 pivot() const { return _pivot; }
    void setPivot(Vector2 p) { _pivot = p; }
    Vector2 sizeDelta() const { return _sizeDelta; }
    void setSizeDelta(Vector2 s) { _sizeDelta = s; }
    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 p);

    // The element placed inside `parent`: `child` may have no RectTransform at all.
    static UiFrame place(const UiFrame& parent, const GameObject& child);
    // The same with `child`'s RectTransform (or null) already found.
    static UiFrame place(const UiFrame& parent, const GameObject& child, const RectTransform* rt);
    // The element's rectangle in its own coordinates at the last layout. Under a world canvas
    // the last layout passed over (nothing paints it), asking lays that canvas out first.
    const UiRect& rect() const;

private:
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _sizeDelta{100.0f, 100.0f};
    mutable UiRect _rect;
};

}  // namespace zz
