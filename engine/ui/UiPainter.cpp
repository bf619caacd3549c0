#include "engine/ui/UiPainter.h"

#include "engine/ui/FontAtlas.h"
#include "engine/ui/Sprite.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace zz {

uint32_t packColor(Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

UiPainter::UiPainter(ImDrawList* list, FontAtlas& fonts, bool gpu) : _list(list), _fonts(fonts), _gpu(gpu) {}

void UiPainter::setScreenMapping(float scale, float screenHeight) {
    _m.world = false;
    _m.visible = true;
    _m.scale = scale;
    _m.screenHeight = screenHeight;
}

void UiPainter::setWorldMapping(const glm::mat4& canvasToClip, Vector2 screen, const UiRect* bounds) {
    _m.world = true;
    _m.toClip = canvasToClip;
    _m.screen = screen;
    // A panel whose centre is behind the camera is not drawn at all.
    _m.visible = canvasToClip[3][3] > 1e-4f;  // the clip w of the panel's origin
    if (!_m.visible || !bounds) return;
    // Nor is one whose bounds lie wholly beyond one of the view's six planes (in clip space,
    // before the divide, so corners behind the camera count right as well).
    const glm::vec4 corners[4] = {canvasToClip * glm::vec4(bounds->min.x, bounds->min.y, 0, 1),
                                  canvasToClip * glm::vec4(bounds->max.x, bounds->min.y, 0, 1),
                                  canvasToClip * glm::vec4(bounds->min.x, bounds->max.y, 0, 1),
                                  canvasToClip * glm::vec4(bounds->max.x, bounds->max.y, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            bool allBeyond = true;
            for (const glm::vec4& k : corners) allBeyond = allBeyond && k[axis] * side > k.w;
            if (allBeyond) {
                _m.visible = false;
                return;
            }
        }
}

Vector2 UiPainter::map(Vector2 p) const {
    if (!_m.world) return {p.x * _m.scale, _m.screenHeight - p.y * _m.scale};
    // Only x, y and w of the clip point matter.
    const glm::mat4& m = _m.toClip;
    const float x = m[0][0] * p.x + m[1][0] * p.y + m[3][0];
    const float y = m[0][1] * p.x + m[1][1] * p.y + m[3][1];
    const float w = std::max(m[0][3] * p.x + m[1][3] * p.y + m[3][3], 1e-4f);
    return {(x / w * 0.5f + 0.5f) * _m.screen.x, (0.5f - y / w * 0.5f) * _m.screen.y};
}

Rect UiPainter::screenRect(const UiRect& r) const {
    Vector2 pts[4] = {map(r.min), map(r.max), map({r.min.x, r.max.y}), map({r.max.x, r.min.y})};
    Vector2 lo = pts[0], hi = pts[0];
    for (const Vector2& p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void UiPainter::fill(const UiRect& r, Color c) {
    if (!_list || c.a <= 0.0f) return;
    // Through the fan, without ImGui's anti-aliased fringe, so edges land exactly on the layout.
    const Image::Vertex quad[4] = {{r.min, {0, 0}}, {{r.max.x, r.min.y}, {1, 0}}, {r.max, {1, 1}}, {{r.min.x, r.max.y}, {0, 1}}};
    fan(quad, 4, nullptr, c);
}

void UiPainter::fan(const Image::Vertex* shape, size_t count, const Sprite* sprite, Color c) {
    if (!_list || count < 3 || c.a <= 0.0f) return;
    const TextureRef tex = sprite ? sprite->texture(_gpu) : TextureRef{};
    const ImU32 col = packColor(c);
    if (tex) _list->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(tex.glName)));
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const int n = static_cast<int>(count);
    _list->PrimReserve((n - 2) * 3, n);
    const ImDrawIdx base = static_cast<ImDrawIdx>(_list->_VtxCurrentIdx);
    for (const Image::Vertex& v : std::span(shape, count)) {
        Vector2 p = map(v.position);
        // Sprites are stored top row first; canvas v grows upwards.
        ImVec2 uv = tex ? ImVec2(v.uv.x, 1.0f - v.uv.y) : white;
        _list->PrimWriteVtx({p.x, p.y}, uv, col);
    }
    for (int i = 1; i + 1 < n; ++i) {
        _list->PrimWriteIdx(base);
        _list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        _list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
    if (tex) _list->PopTextureID();
}

void UiPainter::text(const UiRect& r, std::string_view text, float size, FontStyle style, TextAnchor anchor, Color c,
                     bool wrap, const std::string& face) {
    Rect px = screenRect(r);
    // On a world panel the text shrinks with the panel.
    const float unitsToPixels = r.size().y > 0.0f ? px.height / r.size().y : _m.scale;
    pixelText(px, text, size * (_m.world ? unitsToPixels : _m.scale), style, anchor, c, wrap, face);
}

void UiPainter::pixelFill(const Rect& r, Color c, const Sprite* sprite, TextureRef texture) {
    if (!_list || c.a <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
    if (sprite) texture = sprite->texture(_gpu);
    if (texture) {
        _list->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture.glName)), {r.x, r.y},
                        {r.xMax(), r.yMax()}, {0, 0}, {1, 1}, packColor(c));
    } else {
        _list->AddRectFilled({r.x, r.y}, {r.xMax(), r.yMax()}, packColor(c));
    }
}

void UiPainter::pixelText(const Rect& r, std::string_view text, float size, FontStyle style, TextAnchor anchor,
                          Color c, bool wrap, const std::string& face) {
    if (text.empty() || c.a <= 0.0f || size < 1.0f) return;
    const int pixels = FontAtlas::pixelsFor(size, _m.world);
    ImFont* font = _fonts.font(face, style, pixels);
    if (!font || !_list) return;  // without a list the pass only tells the atlas what it needs
    // Screen text is drawn at the whole pixel size its font was made for, so each glyph
    // texel is one screen pixel; world panels and outsized text scale smoothly instead.
    const bool exact = !_m.world && size <= static_cast<float>(FontAtlas::kMaxPixels);
    const float drawSize = exact ? static_cast<float>(pixels) : size;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const float wrapWidth = wrap ? std::max(1.0f, r.width) : 0.0f;
    ImVec2 extent = font->CalcTextSizeA(drawSize, FLT_MAX, wrapWidth, begin, end);
    const int a = static_cast<int>(anchor);
    const float fx = (a % 3) * 0.5f, fy = (a / 3) * 0.5f;
    ImVec2 at(r.x + (r.width - extent.x) * fx, r.y + (r.height - extent.y) * fy);
    if (exact) at = ImVec2(std::round(at.x), std::round(at.y));
    _list->AddText(font, drawSize, at, packColor(c), begin, end, wrapWidth, nullptr);
}

}  // namespace zz
