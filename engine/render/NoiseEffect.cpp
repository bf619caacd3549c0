/*
 * Draws the image through the noise material, writing both strengths to it before each blit, so a
 * change shows in the next image. The setters do not clamp to the registered 0 to 1 range.
 */
#include "engine/render/NoiseEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(NoiseEffect) {
    type.field("grainIntensity", &NoiseEffect::_grainIntensity).range(0.0f, 1.0f);
    type.field("scanlineIntensity", &NoiseEffect::_scanlineIntensity).range(0.0f, 1.0f);
}

void NoiseEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
    Material& m = effectMaterial("ImageEffects/Noise");
    m.setFloat("_GrainIntensity", _grainIntensity);
    m.setFloat("_ScanlineIntensity", _scanlineIntensity);
    Graphics::blit(source, destination, &m);
}

}  // namespace zz
