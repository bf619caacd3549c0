#pragma once
#include "engine/render/ImageEffect.h"

#include <memory>

namespace zz {

class RenderTexture;

// Motion blur by accumulation: each frame is mixed with the blurred frames before it;
// `blurAmount` (0..0.95) is how much of the past stays.
class MotionBlurEffect final : public ImageEffect {
    ZZ_COMPONENT(MotionBlurEffect, ImageEffect)

    MotionBlurEffect();
    ~MotionBlurEffect() override;

    float blurAmount() const { return _blurAmount; }
    void setBlurAmount(float v) { _blurAmount = v; }

    void onRenderImage(RenderTexture& source, RenderTexture& destination) override;

protected:
    void onEnable() override;

private:
    float _blurAmount = 0.6f;
    std::unique_ptr<RenderTexture> _history;
    bool _historyValid = false;
};

}  // namespace zz
