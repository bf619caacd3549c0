/*
 * Blends each image with a stored copy of the previous result, then stores the new result for the
 * next call. The history is remade when the image size changes and refilled after enabling.
 */
#include "engine/render/MotionBlurEffect.h"

#include "engine/core/Fields.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace zz {

ZZ_DEFINE_COMPONENT(MotionBlurEffect) { type.field("blurAmount", &MotionBlurEffect::_blurAmount).range(0.0f, 0.95f); }

// Defined here, where RenderTexture is complete, as the unique_ptr member needs.
MotionBlurEffect::MotionBlurEffect() = default;
MotionBlurEffect::~MotionBlurEffect() = default;

// Switching it on again starts from the present, not from a picture of long ago.
void MotionBlurEffect::onEnable() { _historyValid = false; }

void MotionBlurEffect::onRenderImage(RenderTexture& source, RenderTexture& destination) {
    if (!_history || _history->width() != source.width() || _history->height() != source.height()) {
        _history = std::make_unique<RenderTexture>(source.width(), source.height(), false);
        _historyValid = false;
    }
    // Without valid history the image is blended with a copy of itself.
    if (!_historyValid) {
        Graphics::blit(source, *_history);
        _historyValid = true;
    }
    Material& m = effectMaterial("ImageEffects/MotionBlur");
    m.setFloat("_BlurAmount", _blurAmount);
    // The empty deleter leaves ownership with _history.
    m.setTexture("_History", std::shared_ptr<Texture>(_history.get(), [](Texture*) {}));
    Graphics::blit(source, destination, &m);
    Graphics::blit(destination, *_history);
}

}  // namespace zz
