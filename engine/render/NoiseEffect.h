#pragma once
#include "engine/render/ImageEffect.h"

namespace zz {

// Film grain and scan lines (the camcorder picture). Both strengths run from 0 to 1.
class NoiseEffect final : public ImageEffect {
    ZZ_COMPONENT(NoiseEffect, ImageEffect)

    float grainIntensity() const { return _grainIntensity; }
    void setGrainIntensity(float v) { _grainIntensity = v; }
    float scanlineIntensity() const { return _scanlineIntensity; }
    void setScanlineIntensity(float v) { _scanlineIntensity = v; }

    void onRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    float _grainIntensity = 0.3f;
    float _scanlineIntensity = 0.5f;
};

}  // namespace zz
