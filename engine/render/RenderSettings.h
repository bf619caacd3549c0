#pragma once
#include "engine/core/Behaviour.h"
#include "engine/render/RenderTypes.h"

namespace zz {

// The scene's ambient light and fog, as a component on any scene object. The first live one
// counts; a scene without one gets the defaults.
class RenderSettings final : public Behaviour {
    ZZ_COMPONENT(RenderSettings, Behaviour)

    bool fog() const { return _fog; }
    void setFog(bool on) { _fog = on; }
    FogMode fogMode() const { return _fogMode; }
    void setFogMode(FogMode m) { _fogMode = m; }
    Color fogColor() const { return _fogColor; }
    void setFogColor(const Color& c) { _fogColor = c; }
    float fogDensity() const { return _fogDensity; }
    void setFogDensity(float d) { _fogDensity = d; }
    float fogStartDistance() const { return _fogStart; }
    void setFogStartDistance(float d) { _fogStart = d; }
    float fogEndDistance() const { return _fogEnd; }
    void setFogEndDistance(float d) { _fogEnd = d; }
    Color ambientLight() const { return _ambient; }
    void setAmbientLight(const Color& c) { _ambient = c; }

    Environment environment() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    bool _fog = false;
    FogMode _fogMode = FogMode::ExponentialSquared;
    Color _fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float _fogDensity = 0.01f;
    float _fogStart = 0.0f;
    float _fogEnd = 300.0f;
    Color _ambient{0.2f, 0.2f, 0.22f, 1.0f};
};

}  // namespace zz
