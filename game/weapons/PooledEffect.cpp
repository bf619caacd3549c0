#include "game/weapons/PooledEffect.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace game {

ZZ_DEFINE_COMPONENT(PooledEffect) {
    type.field("lifetime", &PooledEffect::lifetime).range(0.0f, 3600.0f);
    type.field("burst", &PooledEffect::burst).range(0.0f, 1000.0f);
    type.state("_age", &PooledEffect::_age);
}

void PooledEffect::onEnable() {
    _age = 0.0f;
    if (burst <= 0) return;
    for (zz::ParticleSystem* particles : getComponentsInChildren<zz::ParticleSystem>()) {
        particles->clear();
        particles->emit(burst);
    }
}

void PooledEffect::update() {
    _age += zz::Time::deltaTime();
    if (_age >= lifetime) gameObject().setActive(false);
}

}  // namespace game
