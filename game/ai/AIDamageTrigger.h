#pragma once
// A trigger volume on a zombie's striking body part. While an attack animation holds the
// designer's float parameter above 0.9 and the volume touches the player, it hurts the player
// at its damage rate and bursts blood, once per physics step.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <string>

namespace zz {
class Animator;
}

namespace game {

class AIZombieStateMachine;
class GameSceneManager;

class AIDamageTrigger : public zz::Behaviour {
    ZZ_COMPONENT(AIDamageTrigger, zz::Behaviour)

    const std::string& parameter() const { return _parameter; }
    float damageAmount() const { return _damageAmount; }

protected:
    void start() override;
    void onTriggerStay(zz::Collider& other) override;

private:
    void burstBlood();

    std::string _parameter;
    int _bloodParticlesBurstAmount = 10;
    float _damageAmount = 0.1f;
    zz::Handle<AIZombieStateMachine> _stateMachine;
    zz::Handle<zz::Animator> _animator;
    int _parameterHash = -1;
    zz::Handle<GameSceneManager> _gameSceneManager;
};

}  // namespace game
