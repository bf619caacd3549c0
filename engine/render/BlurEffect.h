#pragma once
#include "engine/render/ImageEffect.h"

namespace zz {

// Soft focus (the examine view): a Gaussian blur, `iterations` times, `blurSpread` texels wide.
class BlurEffect final : public ImageEffect {
    ZZ_COMPONENT(BlurEffect, ImageEffect)

    int iterations() const { return _iterations; }
    void setIterations(int n) { _iterations = n < 1 ? 1 : n; }
    float blurSpread() const { return _blurSpread; }
    void setBlurSpread(float texels) { _blurSpread = texels; }

    void onRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    int _iterations = 2;
    float _blurSpread = 1.5f;
};

}  // namespace zz
