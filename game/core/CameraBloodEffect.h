#pragma once
// A full-screen blood overlay on the player camera. The character manager raises the amount
// on every hit and sets it to full on death; left alone, the overlay fades back down to its
// floor at a steady rate.
#include "engine/core/Behaviour.h"
#include <memory>

namespace zz {
class Material;
class Shader;
class Texture;
}  // namespace zz

namespace game {

class CameraBloodEffect : public zz::Behaviour {
    ZZ_COMPONENT(CameraBloodEffect, zz::Behaviour)

    float bloodAmount() const { return _bloodAmount; }
    void setBloodAmount(float v) { _bloodAmount = v; }
    float minBloodAmount() const { return _minBloodAmount; }
    void setMinBloodAmount(float v) { _minBloodAmount = v; }
    bool autoFade() const { return _autoFade; }
    void setAutoFade(bool v) { _autoFade = v; }
    float fadeSpeed() const { return _fadeSpeed; }
    void setFadeSpeed(float v) { _fadeSpeed = v; }

    const std::shared_ptr<zz::Material>& material() const { return _material; }

protected:
    void update() override;
    void onRenderImage(zz::RenderTexture& source, zz::RenderTexture& destination) override;

private:
    std::shared_ptr<zz::Texture> _bloodTexture;
    std::shared_ptr<zz::Texture> _bloodNormalMap;
    float _bloodAmount = 0.0f;
    float _minBloodAmount = 0.0f;
    float _distortion = 1.0f;
    bool _autoFade = true;
    float _fadeSpeed = 0.05f;
    std::shared_ptr<zz::Shader> _shader;
    std::shared_ptr<zz::Material> _material;
};

}  // namespace game
