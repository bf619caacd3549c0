/*
 * Enters a light in the world's RenderSystem while it is enabled, and copies its settings and pose
 * into a LightData value for drawing. Changes made after that copy show only in the next one.
 */
#include "engine/render/Light.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(Light) {
    type.field("type", &Light::_type);
    type.field("color", &Light::_color);
    type.field("intensity", &Light::_intensity).range(0.0f, 1000.0f);
    type.field("range", &Light::_range).range(0.0f, 1e5f);
    type.field("spotAngle", &Light::_spotAngle).range(1.0f, 179.0f);
    // The lower limit is -1 rather than 0 because a negative angle stands for the share derived
    // from the spot angle.
    type.field("innerSpotAngle", &Light::_innerSpotAngle).range(-1.0f, 179.0f);
    type.field("cookie", &Light::_cookie);
    type.field("shadows", &Light::_shadows);
    type.field("shadowResolution", &Light::_shadowResolution).range(128, 2048);
    type.field("shadowStrength", &Light::_shadowStrength).range(0.0f, 1.0f);
}

// Keeps the same limits as the field's range above; change both together.
void Light::setShadowResolution(int pixels) { _shadowResolution = std::clamp(pixels, 128, 2048); }

void Light::setShadowStrength(float s) { _shadowStrength = std::clamp(s, 0.0f, 1.0f); }

void Light::onEnable() { world().system<RenderSystem>().add(this); }

void Light::onDisable() {
    // Unlike onEnable, this accepts that there may be no RenderSystem, and then has nothing to
    // undo.
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

LightData Light::lightData() const {
    LightData d;
    d.type = _type;
    d.position = transform().position();
    d.direction = transform().forward();
    d.color = _color;
    d.intensity = _intensity;
    d.range = _range;
    d.spotAngle = _spotAngle;
    d.innerSpotAngle = _innerSpotAngle;
    // A bare pointer: the LightData does not keep the cookie alive, so it must not outlive the
    // texture's owners.
    d.cookie = _cookie.get();
    d.shadows = _shadows;
    d.shadowResolution = _shadowResolution;
    d.shadowStrength = _shadowStrength;
    return d;
}

}  // namespace zz
