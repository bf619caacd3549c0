#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Layers.h"
#include "engine/render/RenderTypes.h"

#include <memory>

namespace zz {

class Texture2D;

// A light source on its object; it shines along the object's forward (+z) axis. Lamps,
// the flashlight and flickering lights change these every frame.
class Light final : public Behaviour {
    ZZ_COMPONENT(Light, Behaviour)

    LightType lightType() const { return _type; }
    void setLightType(LightType t) { _type = t; }
    Color color() const { return _color; }
    void setColor(const Color& c) { _color = c; }
    float intensity() const { return _intensity; }
    void setIntensity(float i) { _intensity = i; }
    float range() const { return _range; }
    void setRange(float r) { _range = r; }
    float spotAngle() const { return _spotAngle; }  // full cone angle, degrees
    void setSpotAngle(float degrees) { _spotAngle = degrees; }
    // The spot's bright core (full angle, degrees); the edge fades out from it to spotAngle.
    // Negative: 80 % of the spot angle.
    float innerSpotAngle() const { return _innerSpotAngle; }
    void setInnerSpotAngle(float degrees) { _innerSpotAngle = degrees; }
    // A picture projected through a spot's cone (a flashlight's lens pattern); null: plain.
    const std::shared_ptr<Texture2D>& cookie() const { return _cookie; }
    void setCookie(std::shared_ptr<Texture2D> texture) { _cookie = std::move(texture); }
    // Spot and point lights throw shadows when switched on (a few per frame, the most important
    // ones, see QualitySettings::maxShadowedLights); directional ones use the cascades.
    bool shadows() const { return _shadows; }
    void setShadows(bool on) { _shadows = on; }
    // Pixels per side of the shadow map (of each cube face for point lights): 128 to 2048.
    int shadowResolution() const { return _shadowResolution; }
    void setShadowResolution(int pixels);
    // 0 no darkening, 1 full shadow.
    float shadowStrength() const { return _shadowStrength; }
    void setShadowStrength(float s);

    LightData lightData() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    LightType _type = LightType::Point;
    Color _color = Color::white();
    float _intensity = 1.0f;
    float _range = 10.0f;
    float _spotAngle = 30.0f;
    float _innerSpotAngle = -1.0f;
    std::shared_ptr<Texture2D> _cookie;
    bool _shadows = false;
    int _shadowResolution = 512;
    float _shadowStrength = 1.0f;
};

}  // namespace zz
