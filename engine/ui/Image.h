#pragma once
#include "engine/ui/Graphic.h"

#include <memory>
#include <vector>

namespace zz {

class Sprite;

enum class ImageType : int32_t { Simple = 0, Filled = 1 };
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// Where the fill starts: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
enum class FillOrigin : int32_t { Origin0 = 0, Origin1 = 1, Origin2 = 2, Origin3 = 3 };

// A sprite (or a plain tinted rectangle without one), optionally drawn only in part:
// a bar that fills from one side, or a circle that fills round its centre.
class Image : public Graphic {
    ZZ_COMPONENT(Image, Graphic)

    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void setSprite(std::shared_ptr<Sprite> s) { _sprite = std::move(s); }
    ImageType imageType() const { return _type; }
    void setImageType(ImageType t) { _type = t; }
    FillMethod fillMethod() const { return _fillMethod; }
    void setFillMethod(FillMethod m) { _fillMethod = m; }
    int fillOrigin() const { return _fillOrigin; }
    void setFillOrigin(int origin) { _fillOrigin = origin; }
    bool fillClockwise() const { return _fillClockwise; }
    void setFillClockwise(bool cw) { _fillClockwise = cw; }
    float fillAmount() const { return _fillAmount; }
    void setFillAmount(float amount);  // kept within 0..1

    // The drawn part as a convex polygon fan around its first point (canvas units), with
    // texture coordinates; empty when nothing shows.
    struct Vertex {
        Vector2 position;
        Vector2 uv;
    };
    std::vector<Vertex> fillShape(const UiRect& rect) const;
    void fillShape(const UiRect& rect, std::vector<Vertex>& into) const;  // replaces what `into` held

    void draw(UiPainter& painter, const UiRect& rect, float alpha) const override;

private:
    std::shared_ptr<Sprite> _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
    float _fillAmount = 1.0f;
};

}  // namespace zz
