#pragma once
#include "engine/render/ImageEffect.h"

namespace zz {

// Night vision: brightness amplified into a green picture with noise and a dark rim.
class NightVisionEffect final : public ImageEffect {
    ZZ_COMPONENT(NightVisionEffect, ImageEffect)

    float brightness() const { return _brightness; }
    void setBrightness(float v) { _brightness = v; }
    float noiseIntensity() const { return _noiseIntensity; }
    void setNoiseIntensity(float v) { _noiseIntensity = v; }
    Color tint() const { return _tint; }
    void setTint(const Color& c) { _tint = c; }

    void onRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    float _brightness = 2.0f;
    float _noiseIntensity = 0.15f;
    Color _tint{0.2f, 1.0f, 0.3f, 1.0f};
};

}  // namespace zz
