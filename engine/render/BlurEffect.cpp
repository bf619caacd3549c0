/*
 * Blurs an image by drawing it repeatedly through the blur shader, passing temporary textures
 * along.
 */
#include "engine/render/BlurEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(BlurEffect) {
    type.field("iterations", &BlurEffect::_iterations).range(1, 8);
    type.field("blurSpread", &BlurEffect::_blurSpread).range(0.0f, 16.0f);
}

void BlurEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
    Material& m = effectMaterial("ImageEffects/Blur");
    m.setFloat("_BlurSize", _blurSpread);
    RenderTexture* from = &source;
    RenderTexture* held = nullptr;
    // With 3 iterations: source to A, A to B, B to destination. A is released only after B was
    // drawn from it. If no temporary is available, the last pass still fills the destination.
    for (int i = 0; i < _iterations - 1; ++i) {
        RenderTexture* to = Graphics::getTemporary(source.width(), source.height());
        if (!to) break;
        Graphics::blit(*from, *to, &m);
        if (held) Graphics::releaseTemporary(held);
        held = to;
        from = to;
    }
    Graphics::blit(*from, destination, &m);
    if (held) Graphics::releaseTemporary(held);
}

}  // namespace zz
