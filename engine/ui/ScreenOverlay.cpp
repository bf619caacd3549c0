#include "engine/ui/ScreenOverlay.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/World.h"

#include "engine/core/Fields.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiPainter.h"

namespace zz {

ZZ_DEFINE_COMPONENT(ScreenOverlay) {
    type.field("sprite", &ScreenOverlay::_sprite);
    type.field("color", &ScreenOverlay::_color);
    type.field("pixelInset", &ScreenOverlay::_pixelInset);
}

// Overlays tell the UI pass about themselves; one made before the pass exists is found when
// the pass is created.
void ScreenOverlay::onEnable() {
    if (auto* ui = world().findSystem<UiSystem>()) ui->addOverlay(*this);
}
void ScreenOverlay::onDisable() {
    if (auto* ui = world().findSystem<UiSystem>()) ui->removeOverlay(*this);
}

void ScreenOverlay::draw(UiPainter& painter, Vector2 screen) const {
    if (!hasPicture()) return;
    Rect r{_pixelInset.x, _pixelInset.y, _pixelInset.z, _pixelInset.w};
    if (r.width <= 0.0f || r.height <= 0.0f) r = Rect(0, 0, screen.x, screen.y);
    painter.pixelFill(r, _color, _sprite.get(), _texture);
}

}  // namespace zz
