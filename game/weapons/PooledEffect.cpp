/*
 * Times a reusable effect and keeps it in place on a moving carrier. Switching the object on
 * resets its age and link, update switches it off when its time is up, and lateUpdate moves it to
 * the carrier's current pose.
 */
#include "game/weapons/PooledEffect.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"

namespace game {

ZZ_DEFINE_COMPONENT(PooledEffect) {
    type.field("lifetime", &PooledEffect::lifetime).range(0.0f, 3600.0f);
    type.field("burst", &PooledEffect::burst).range(0.0f, 1000.0f);
    type.state("_age", &PooledEffect::_age);
}

void PooledEffect::onEnable() {
    _age = 0.0f;
    _following = false;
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

void PooledEffect::follow(zz::Transform* carrier) {
    _carrier = carrier;
    _following = carrier != nullptr;
    if (!carrier) return;
    // The pose is stored in the carrier's frame. With an unturned carrier at (10, 0, 0) and the
    // effect at (10, 2, 0) the offset is (0, 2, 0); a quarter turn about z then puts the effect at
    // (8, 0, 0).
    const zz::Quaternion inverse = glm::inverse(carrier->rotation());
    _offset = inverse * (transform().position() - carrier->position());
    _turn = inverse * transform().rotation();
}

void PooledEffect::lateUpdate() {
    // The flag tells an effect that never had a carrier from one whose carrier is gone, since the
    // handle is null in both cases.
    if (!_following) return;
    zz::Transform* carrier = _carrier.get();
    if (!carrier || !carrier->gameObject().activeInHierarchy()) {
        _following = false;
        gameObject().setActive(false);  // gone with what it was on
        return;
    }
    transform().setPositionAndRotation(carrier->position() + carrier->rotation() * _offset,
                                       carrier->rotation() * _turn);
}

}  // namespace game
