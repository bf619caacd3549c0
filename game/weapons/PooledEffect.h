#pragma once
// The root of a short-lived effect that a pool reuses (an impact, a spent case): each time
// its object is switched on it fires `burst` particles from every particle system below it,
// and `lifetime` seconds later it switches its object off again, which hands it back to its
// pool.
#include "engine/core/Behaviour.h"

namespace game {

class PooledEffect : public zz::Behaviour {
    ZZ_COMPONENT(PooledEffect, zz::Behaviour)

    float lifetime = 5.0f;
    int burst = 0;

    float age() const { return _age; }

protected:
    void onEnable() override;
    void update() override;

private:
    float _age = 0.0f;
};

}  // namespace game
