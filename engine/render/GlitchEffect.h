#pragma once
#include "engine/render/ImageEffect.h"

namespace zz {

// A broken picture: bands of the image jump sideways and the colour channels split.
class GlitchEffect final : public ImageEffect {
    ZZ_COMPONENT(GlitchEffect, ImageEffect)

    float intensity() const { return _intensity; }
    void setIntensity(float v) { _intensity = v; }

    void onRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    float _intensity = 0.5f;
};

}  // namespace zz
