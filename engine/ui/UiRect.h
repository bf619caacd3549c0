#pragma once
#include "engine/core/Math.h"

#include <algorithm>

namespace zz {

// An axis-aligned rectangle in canvas units: x right, y up, origin at the canvas'
// bottom-left corner (the screen's for a screen-space canvas at scale 1).
struct UiRect {
    Vector2 min{0.0f}, max{0.0f};
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
    bool contains(Vector2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
    bool operator==(const UiRect&) const = default;
};

// Maps an element's local coordinates to canvas units: offset plus per-axis scale
// (UI elements are placed, scaled and stretched, never rotated).
struct UiFrame {
    Vector2 offset{0.0f};
    Vector2 scale{1.0f};
    UiRect local;  // the element's rectangle in its own coordinates

    Vector2 apply(Vector2 p) const { return offset + scale * p; }
    UiRect canvasRect() const {
        Vector2 a = apply(local.min), b = apply(local.max);
        return {glm::min(a, b), glm::max(a, b)};
    }
};

}  // namespace zz
