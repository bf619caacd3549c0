#pragma once
// A dying fluorescent tube: the light on the same object mostly burns at its set intensity and
// now and then drops out for a few frames or stutters, at moments drawn from the seeded random
// source so that a run with the same seed flickers the same way.
#include "engine/core/Behaviour.h"

namespace zz {
class Light;
}

namespace game {

class FlickerLight : public zz::Behaviour {
    ZZ_COMPONENT(FlickerLight, zz::Behaviour)

protected:
    void start() override;
    void update() override;

private:
    float minimum = 0.1f;       // the share of the intensity left while the tube drops out
    float meanSteady = 2.5f;    // seconds it burns steadily between stutters, on average
    float stutter = 0.35f;      // seconds a stutter lasts at most

    zz::Light* _light = nullptr;
    float _intensity = 0.0f;    // the light's own, taken at start
    float _steadyLeft = 0.0f;
    float _stutterLeft = 0.0f;
    float _blinkLeft = 0.0f;
    bool _dark = false;
};

}  // namespace game
