#pragma once
#include "engine/core/Behaviour.h"

#include <memory>

namespace zz {

class Texture;

// A picture drawn over the whole view after the cameras (the hurt overlay, a screen-covering
// picture). The rectangle is in pixels from the top-left corner; a width or height of 0
// covers the whole screen. Without a picture nothing is drawn.
class ScreenOverlay final : public Behaviour {
    ZZ_COMPONENT(ScreenOverlay, Behaviour)

    const std::shared_ptr<Texture>& texture() const { return _texture; }
    void setTexture(std::shared_ptr<Texture> texture) { _texture = std::move(texture); }
    void clearTexture() { _texture.reset(); }
    Color color() const { return _color; }
    void setColor(const Color& c) { _color = c; }
    Vector4 pixelInset() const { return _pixelInset; }
    void setPixelInset(const Vector4& r) { _pixelInset = r; }

    // The rectangle covered on a screen of that size (x, y, width, height from the top-left).
    Vector4 screenRect(int width, int height) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<Texture> _texture;
    Color _color = Color::white();
    Vector4 _pixelInset{0, 0, 0, 0};
};

}  // namespace zz
