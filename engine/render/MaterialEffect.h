#pragma once
#include "engine/render/ImageEffect.h"

namespace zz {

// A post-processing pass through a designer-chosen material: the image is drawn through it
// as "_MainTex". Without a material the image passes unchanged.
class MaterialEffect final : public ImageEffect {
    ZZ_COMPONENT(MaterialEffect, ImageEffect)

    const std::shared_ptr<Material>& material() const { return _material; }
    void setMaterial(std::shared_ptr<Material> m) { _material = std::move(m); }

    void onRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    std::shared_ptr<Material> _material;
};

}  // namespace zz
