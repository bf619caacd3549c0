/*
 * Works out which part of the screen an overlay picture covers and lists the fields that describe
 * it.
 */
#include "engine/render/ScreenOverlay.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(ScreenOverlay) {
    type.field("texture", &ScreenOverlay::_texture);
    type.field("color", &ScreenOverlay::_color);
    type.field("pixelInset", &ScreenOverlay::_pixelInset);
}

void ScreenOverlay::onEnable() { world().system<RenderSystem>().add(this); }

void ScreenOverlay::onDisable() {
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

Vector4 ScreenOverlay::screenRect(int width, int height) const {
    // The default inset is all zeros, so on a 1280x720 screen it gives 0, 0, 1280, 720. The
    // inset's x and y are ignored in this case.
    if (_pixelInset.z <= 0.0f || _pixelInset.w <= 0.0f)
        return {0, 0, static_cast<float>(width), static_cast<float>(height)};
    return _pixelInset;
}

}  // namespace zz
