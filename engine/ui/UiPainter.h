#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTypes.h"

#include <glm/mat4x4.hpp>

#include <string>
#include <string_view>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace zz {

class Sprite;

class FontAtlas;

// Draws canvas shapes into an ImGui draw list: maps canvas units to screen pixels
// (top-left origin) either by a scale (screen-space canvases) or through the camera
// (world-space canvases). Also draws pixel-space text for the immediate GUI. Without a draw
// list it draws nothing and only asks the font atlas for the sizes its text would need.
class UiPainter {
public:
    UiPainter(ImDrawList* list, FontAtlas& fonts, bool gpu);
    // Another frame's list (the pass keeps its painters from frame to frame).
    void setList(ImDrawList* list, bool gpu) {
        _list = list;
        _gpu = gpu;
    }

    void setScreenMapping(float scale, float screenHeight);
    // With `bounds` (canvas units), a panel whose bounds lie wholly outside the view is not
    // visible either.
    void setWorldMapping(const glm::mat4& canvasToClip, Vector2 screen, const UiRect* bounds = nullptr);
    bool visible() const { return _m.visible; }

    // How canvas units reach the screen, as the set...Mapping calls left it: kept to draw or
    // hit-test again later with the same mapping.
    struct Mapping {
        bool world = false;
        bool visible = true;
        float scale = 1.0f;
        float screenHeight = 0.0f;
        glm::mat4 toClip{1.0f};
        Vector2 screen{0.0f};
    };
    const Mapping& mapping() const { return _m; }
    void setMapping(const Mapping& m) { _m = m; }

    Vector2 map(Vector2 canvasPoint) const;
    // The pixel rectangle covering a canvas rectangle.
    Rect screenRect(const UiRect& r) const;

    void fill(const UiRect& r, Color c);
    void fan(const std::vector<Image::Vertex>& shape, const Sprite* sprite, Color c) {
        fan(shape.data(), shape.size(), sprite, c);
    }
    void fan(const Image::Vertex* shape, size_t count, const Sprite* sprite, Color c);
    // `face` names a font file under content/ ("fonts/DejaVuSansMono.ttf"); empty: the default.
    void text(const UiRect& r, std::string_view text, float size, FontStyle style, TextAnchor anchor, Color c,
              bool wrap, const std::string& face = {});

    // Pixel-space drawing.
    void pixelFill(const Rect& r, Color c, const Sprite* sprite = nullptr, TextureRef texture = {});
    void pixelText(const Rect& r, std::string_view text, float size, FontStyle style, TextAnchor anchor, Color c,
                   bool wrap, const std::string& face = {});

    ImDrawList* list() const { return _list; }
    bool gpu() const { return _gpu; }

private:
    ImDrawList* _list;
    FontAtlas& _fonts;
    bool _gpu;
    Mapping _m;
};

uint32_t packColor(Color c);  // ImGui's 32-bit colour, channels clamped to 0..1

}  // namespace zz
