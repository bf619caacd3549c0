#pragma once
// The zombie attacks the player while he is within melee reach: it faces him, closes the last
// distance, picks a new attack variant for the animator every frame and looks at his head.
// The damage itself comes from the damage triggers on its body. A player who steps out of
// reach is chased again; one who is no longer seen leaves the zombie alert, facing where he
// stood.
#include "game/ai/AIZombieState.h"

namespace game {

class AIZombieState_Attack1 : public AIZombieState {
    ZZ_COMPONENT(AIZombieState_Attack1, AIZombieState)

    AIStateType GetStateType() override { return AIStateType::Attack; }
    void OnEnterState() override;
    void OnExitState() override;
    AIStateType OnUpdate() override;
    void OnAnimatorIKUpdated() override;

    float currentLookAtWeight() const { return _currentLookAtWeight; }
    // The attack variants the animator knows: 1 to 107.
    static constexpr int kFirstAttack = 1;
    static constexpr int kLastAttack = 107;

protected:
    // Designer fields.
    float _speed = 0.0f;                  // animator speed while the target is farther than _stoppingDistance
    float _stoppingDistance = 1.0f;       // within this distance of the target the zombie stands
    float _lookAtWeight = 0.7f;
    float _lookAtAngleThreshold = 15.0f;
    float _slerpSpeed = 5.0f;             // share of the remaining turn per second

    float _currentLookAtWeight = 0.0f;
};

}  // namespace game
