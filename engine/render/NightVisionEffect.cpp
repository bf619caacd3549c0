/*
 * Draws the image through the night vision material, copying the three settings to it before each
 * blit, so a changed value shows in the next image. The ranges belong to the registered fields;
 * the setters store values as given.
 */
#include "engine/render/NightVisionEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(NightVisionEffect) {
    type.field("brightness", &NightVisionEffect::_brightness).range(0.0f, 16.0f);
    type.field("noiseIntensity", &NightVisionEffect::_noiseIntensity).range(0.0f, 1.0f);
    type.field("tint", &NightVisionEffect::_tint);
}

void NightVisionEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
    Material& m = effectMaterial("ImageEffects/NightVision");
    m.setFloat("_Brightness", _brightness);
    m.setFloat("_NoiseIntensity", _noiseIntensity);
    m.setColor("_Tint", _tint);
    Graphics::blit(source, destination, &m);
}

}  // namespace zz
