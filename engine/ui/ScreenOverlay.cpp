#include "engine/ui/ScreenOverlay.h"

#include "engine/core/Fields.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiPainter.h"

namespace zz {

ZZ_DEFINE_COMPONENT(ScreenOverlay) {
    type.field("sprite", &ScreenOverlay::_sprite);
    type.field("color", &ScreenOverlay::_color);
    type.field("pixelInset", &ScreenOverlay::_pixelInset);
}

void ScreenOverlay::draw(UiPainter& painter, Vector2 screen) const {
    if (!hasPicture()) return;
    Rect r{_pixelInset.x, _pixelInset.y, _pixelInset.z, _pixelInset.w};
    if (r.width <= 0.0f || r.height <= 0.0f) r = Rect(0, 0, screen.x, screen.y);
    painter.pixelFill(r, _color, _sprite.get(), _texture);
}

}  // namespace zz
