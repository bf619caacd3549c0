/*
 * Draws the source image through one material registered as a field; with none set, the blit gets
 * a null material pointer.
 */
#include "engine/render/MaterialEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(MaterialEffect) { type.field("material", &MaterialEffect::_material); }

void MaterialEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
    Graphics::blit(source, destination, _material.get());
}

}  // namespace zz
