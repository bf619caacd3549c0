#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Layers.h"
#include "engine/render/RenderTypes.h"

namespace zz {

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
    bool shadows() const { return _shadows; }
    void setShadows(bool on) { _shadows = on; }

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
    bool _shadows = false;
};

}  // namespace zz
