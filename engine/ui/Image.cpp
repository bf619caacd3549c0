#include "engine/ui/Image.h"

#include "engine/core/Fields.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(Image) {
    type.field("sprite", &Image::_sprite);
    type.field("type", &Image::_type);
    type.field("fillMethod", &Image::_fillMethod);
    type.field("fillOrigin", &Image::_fillOrigin).range(0, 3);
    type.field("fillClockwise", &Image::_fillClockwise);
    type.field("fillAmount", &Image::_fillAmount).range(0.0f, 1.0f);
}

void Image::setFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }

namespace {

Image::Vertex at(const UiRect& r, Vector2 uv) { return {r.min + uv * r.size(), uv}; }

}  // namespace

std::vector<Image::Vertex> Image::fillShape(const UiRect& r) const {
    std::vector<Vertex> shape;
    fillShape(r, shape);
    return shape;
}

void Image::fillShape(const UiRect& r, std::vector<Vertex>& fan) const {
    fan.clear();
    const float f = _type == ImageType::Filled ? _fillAmount : 1.0f;
    if (f <= 0.0f || r.size().x <= 0.0f || r.size().y <= 0.0f) return;
    if (_type == ImageType::Simple || f >= 1.0f || _fillMethod != FillMethod::Radial360) {
        Vector2 lo(0.0f), hi(1.0f);
        if (_type == ImageType::Filled && _fillMethod == FillMethod::Horizontal) {
            if (_fillOrigin == 1) lo.x = 1.0f - f;
            else hi.x = f;
        } else if (_type == ImageType::Filled && _fillMethod == FillMethod::Vertical) {
            if (_fillOrigin == 1) lo.y = 1.0f - f;
            else hi.y = f;
        }
        fan.insert(fan.end(), {at(r, lo), at(r, {hi.x, lo.y}), at(r, hi), at(r, {lo.x, hi.y})});
        return;
    }
    // Radial: a fan from the centre, starting at the origin side, sweeping f of a turn.
    // Angles are measured in the unit square, then clipped to its edge.
    const float startAngles[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
    const float start = glm::radians(startAngles[std::clamp(_fillOrigin, 0, 3)]);
    const float sweep = glm::radians(360.0f * f) * (_fillClockwise ? -1.0f : 1.0f);
    fan.push_back(at(r, {0.5f, 0.5f}));
    auto edgePoint = [&](float a) {
        Vector2 d(std::cos(a), std::sin(a));
        float s = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
        return at(r, Vector2(0.5f) + d * s);
    };
    // Steps no wider than the square's corners, so the fan follows the edges exactly.
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / glm::radians(5.0f))));
    fan.push_back(edgePoint(start));
    float corner = start;  // insert square corners crossed by the sweep
    for (int i = 1; i <= steps; ++i) {
        float a = start + sweep * static_cast<float>(i) / static_cast<float>(steps);
        for (int k = -8; k <= 8; ++k) {
            float c = glm::radians(45.0f + 90.0f * static_cast<float>(k));
            bool crossed = sweep < 0 ? (c < corner && c > a) : (c > corner && c < a);
            if (crossed) fan.push_back(edgePoint(c));
        }
        fan.push_back(edgePoint(a));
        corner = a;
    }
}

void Image::draw(UiPainter& painter, const UiRect& rect, float alpha) const {
    thread_local std::vector<Vertex> shape;  // kept from draw to draw: no allocation a frame
    fillShape(rect, shape);
    if (shape.empty()) return;
    painter.fan(shape, _sprite.get(), tinted(_color, alpha));
}

}  // namespace zz
