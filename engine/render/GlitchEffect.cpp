/*
 * Redraws the camera's image through the effect's own material, setting the strength again on
 * every call so that a change to the field shows in the next image.
 */
#include "engine/render/GlitchEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(GlitchEffect) { type.field("intensity", &GlitchEffect::_intensity).range(0.0f, 1.0f); }

void GlitchEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
    Material& m = effectMaterial("ImageEffects/Glitch");
    m.setFloat("_Intensity", _intensity);
    Graphics::blit(source, destination, &m);
}

}  // namespace zz
