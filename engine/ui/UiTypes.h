#pragma once
#include "engine/core/Math.h"

#include <cstdint>

namespace zz {

// A rectangle of the immediate-mode GUI: pixels from the top-left corner, y down.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    bool contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

enum class TextAnchor : int32_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

enum class FontStyle : int32_t { Normal, Bold, Italic, BoldAndItalic };

// A GPU texture as the GUI draws it: the GL texture name (0 draws a plain tinted rectangle)
// and its size in pixels.
struct TextureRef {
    uint32_t glName = 0;
    int width = 0;
    int height = 0;
    explicit operator bool() const { return glName != 0; }
};

// Any engine texture with glTexture(), width() and height() (the renderer's textures).
template <class T>
TextureRef textureRef(const T& texture) {
    return TextureRef{static_cast<uint32_t>(texture.glTexture()), texture.width(), texture.height()};
}

}  // namespace zz
