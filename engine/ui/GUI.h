#pragma once
#include "engine/ui/GUIStyle.h"
#include "engine/ui/UiTypes.h"

#include <memory>
#include <string_view>

namespace zz {

class Sprite;

// The immediate-mode GUI, valid inside onGUI() (once per frame, after the canvases).
// Rectangles are pixels from the top-left corner. Outside the pass calls draw nothing
// and buttons return false.
class GUI {
public:
    // A tint over everything drawn after it; its opacity fades textures and text.
    static void setColor(Color c);
    static Color color();

    static void label(const Rect& r, std::string_view text, const GUIStyle& style = GUIStyle::label());
    static void box(const Rect& r, std::string_view text = {}, const GUIStyle& style = GUIStyle::box());
    // True in the pass in which it is clicked (pressed and released over it).
    static bool button(const Rect& r, std::string_view text, const GUIStyle& style = GUIStyle::button());
    static void drawTexture(const Rect& r, const Sprite* sprite);
    static void drawTexture(const Rect& r, const std::shared_ptr<Sprite>& sprite) { drawTexture(r, sprite.get()); }
    static void drawTexture(const Rect& r, TextureRef texture);
    template <class T>
        requires requires(const T& t) { t.glTexture(); }
    static void drawTexture(const Rect& r, const std::shared_ptr<T>& texture) {
        if (texture) drawTexture(r, textureRef(*texture));
    }
    // A horizontal slider; returns the value after this pass's dragging.
    static float horizontalSlider(const Rect& r, float value, float minValue, float maxValue);

    static float screenWidth();
    static float screenHeight();
};

}  // namespace zz
