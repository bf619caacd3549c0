/*
 * Lowers the blood amount frame by frame and draws the camera's image to its destination through a
 * material made from the blood shader. The amount and its floor are the shared state: callers
 * raise them through the setters, update fades the amount, and onRenderImage hands the current
 * value to the shader.
 */
#include "game/core/CameraBloodEffect.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(CameraBloodEffect) {
    type.field("_bloodTexture", &CameraBloodEffect::_bloodTexture);
    type.field("_bloodNormalMap", &CameraBloodEffect::_bloodNormalMap);
    type.field("_bloodAmount", &CameraBloodEffect::_bloodAmount);
    type.field("_minBloodAmount", &CameraBloodEffect::_minBloodAmount);
    type.field("_distortion", &CameraBloodEffect::_distortion);
    type.field("_autoFade", &CameraBloodEffect::_autoFade);
    type.field("_fadeSpeed", &CameraBloodEffect::_fadeSpeed);
    type.field("_shader", &CameraBloodEffect::_shader);
}

void CameraBloodEffect::update() {
    // At the default speed of 0.05 an amount of 0.5 needs ten seconds to reach a floor of 0. An
    // amount below the floor is lifted to it at once.
    if (_autoFade) _bloodAmount = std::max(_bloodAmount - _fadeSpeed * zz::Time::deltaTime(), _minBloodAmount);
}

void CameraBloodEffect::onRenderImage(zz::RenderTexture& source, zz::RenderTexture& destination) {
    zz::FrameRenderer* renderer = zz::FrameRenderer::active();
    if (!renderer) return;
    // The image still has to be copied, or the destination would not receive it.
    if (!_shader) {
        renderer->blit(source, destination);
        return;
    }
    // Built on the first draw that has a shader and then reused; the textures and numbers are set
    // again on each draw.
    if (!_material) _material = std::make_shared<zz::Material>(_shader, "CameraBloodEffect");
    if (_bloodTexture) _material->setTexture("_BloodTex", _bloodTexture);
    if (_bloodNormalMap) _material->setTexture("_BloodBump", _bloodNormalMap);
    _material->setFloat("_Distortion", _distortion);
    _material->setFloat("_BloodAmount", _bloodAmount);
    renderer->blit(source, destination, _material.get());
}

}  // namespace game
