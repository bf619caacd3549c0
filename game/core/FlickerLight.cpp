/*
 * Alternates two countdowns, a steady spell and a stutter; within a stutter a third, shorter one
 * flips the light between full and reduced intensity.
 */
#include "game/core/FlickerLight.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(FlickerLight) {
    type.field("minimum", &FlickerLight::minimum).range(0, 1);
    type.field("meanSteady", &FlickerLight::meanSteady).range(0.05f, 1000);
    type.field("stutter", &FlickerLight::stutter).range(0, 100);
}

void FlickerLight::start() {
    _light = gameObject().getComponent<zz::Light>();
    if (_light) _intensity = _light->intensity();
    _steadyLeft = zz::Random::range(0.0f, 2.0f * meanSteady);
}

void FlickerLight::update() {
    if (!_light) return;
    const float dt = zz::Time::deltaTime();
    if (_stutterLeft <= 0.0f) {
        _steadyLeft -= dt;
        if (_steadyLeft > 0.0f) return;
        // The inner maximum keeps the range in order when stutter is set below 0.05.
        _stutterLeft = zz::Random::range(0.05f, std::max(0.05f, stutter));
        _steadyLeft = zz::Random::range(0.2f, 2.0f * meanSteady);
        _blinkLeft = 0.0f;
    }
    _stutterLeft -= dt;
    _blinkLeft -= dt;
    if (_blinkLeft <= 0.0f) {
        _dark = !_dark;
        _blinkLeft = zz::Random::range(0.02f, 0.09f);
    }
    // The frame that ends a stutter is lit whatever _dark says; the steady branch returns without
    // touching the light, which would otherwise stay dim.
    const bool lit = _stutterLeft <= 0.0f || !_dark;
    _light->setIntensity(lit ? _intensity : _intensity * minimum);
}

}  // namespace game
