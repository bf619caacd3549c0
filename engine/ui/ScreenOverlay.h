#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

#include <memory>

namespace zz {

class Sprite;
class UiPainter;

// A picture drawn over the whole view (or a pixel rectangle of it), above the canvases and
// under the immediate GUI: the hurt flash, a full-screen still. Without a picture it draws
// nothing; clearing the picture hides it.
class ScreenOverlay : public Behaviour {
    ZZ_COMPONENT(ScreenOverlay, Behaviour)

    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void setSprite(std::shared_ptr<Sprite> s) { _sprite = std::move(s); }
    // A texture of the renderer instead of a sprite (a render target, a loaded picture).
    void setTexture(TextureRef texture) { _texture = texture; }
    template <class T>
        requires requires(const T& t) { t.glTexture(); }
    void setTexture(const std::shared_ptr<T>& texture) {
        _texture = texture ? textureRef(*texture) : TextureRef{};
    }
    void clear() {
        _sprite.reset();
        _texture = {};
    }
    bool hasPicture() const { return _sprite != nullptr || _texture.width > 0; }
    Color color() const { return _color; }
    void setColor(Color c) { _color = c; }
    // Pixels from the top-left (x, y, width, height); a zero size covers the whole screen.
    Vector4 pixelInset() const { return _pixelInset; }
    void setPixelInset(Vector4 inset) { _pixelInset = inset; }

    void draw(UiPainter& painter, Vector2 screen) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<Sprite> _sprite;
    TextureRef _texture;
    Color _color = Color::white();
    Vector4 _pixelInset{0.0f};
};

}  // namespace zz
