/*
 * Makes an effect's material on the first request and keeps it, so the shader name passed in later
 * calls is ignored.
 */
#include "engine/render/ImageEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace zz {

ZZ_DEFINE_COMPONENT(ImageEffect) {}

Material& ImageEffect::effectMaterial(const char* shaderName) {
    if (!_effectMaterial) _effectMaterial = std::make_shared<Material>(Shader::find(shaderName), shaderName);
    return *_effectMaterial;
}

}  // namespace zz
