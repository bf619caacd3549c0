/*
 * Ages a mark each frame and writes its opacity into the material's alpha, scaled by the alpha the
 * material started with. Enabling resets the age and shows the renderer; reaching the lifetime
 * hides the renderer but leaves this component enabled.
 */
#include "engine/render/Decal.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(Decal) {
    type.field("lifetime", &Decal::_lifetime).range(0.0f, 3600.0f);
    type.field("fadeTime", &Decal::_fadeTime).range(0.0f, 3600.0f);
    type.state("_age", &Decal::_age);
}

float Decal::OpacityAt(float age, float lifetime, float fadeTime) {
    if (age >= lifetime) return 0.0f;
    const float left = lifetime - age;
    // With lifetime 20 and fade 4, age 17 leaves 3 seconds and gives 0.75. A fade time of 0 skips
    // the division.
    if (fadeTime <= 0.0f || left >= fadeTime) return 1.0f;
    return std::clamp(left / fadeTime, 0.0f, 1.0f);
}

float Decal::opacity() const { return OpacityAt(_age, _lifetime, _fadeTime); }

void Decal::onEnable() {
    _age = 0.0f;
    // Read once, while the colour is unfaded: on reuse the alpha would be what the last fade left.
    if (!_renderer) {
        _renderer = getComponent<Renderer>();
        if (Renderer* r = _renderer.get()) {
            _material = r->material();
            if (_material) _baseAlpha = _material->color().a;
        }
    }
    if (Renderer* r = _renderer.get()) r->setEnabled(true);
    applyOpacity();
}

void Decal::update() {
    _age += Time::deltaTime();
    applyOpacity();
    if (_age < _lifetime) return;
    if (Renderer* r = _renderer.get()) r->setEnabled(false);
}

void Decal::applyOpacity() {
    if (!_material) return;
    Color c = _material->color();
    c.a = _baseAlpha * opacity();
    _material->setColor(c);
}

}  // namespace zz
