#pragma once
// The chase: the zombie runs after its target (the player, a light, a noise or food) with the
// navigation agent and keeps re-targeting while the threat moves, re-pathing at most every
// clamp(distance × multiplier, min, max) seconds. A player out of view is chased to where he
// was last seen. Melee reach hands over to Attack, reached food to Feeding, a reached noise or
// light and an unusable path to Alerted; after `_maxDuration` the zombie gives up and patrols.
// While chasing, the head looks at a target in front.
#include "game/ai/AITarget.h"
#include "game/ai/AIZombieState.h"

namespace game {

class AIZombieState_Pursuit1 : public AIZombieState {
    ZZ_COMPONENT(AIZombieState_Pursuit1, AIZombieState)

    AIStateType GetStateType() override { return AIStateType::Pursuit; }
    void OnEnterState() override;
    AIStateType OnUpdate() override;
    void OnAnimatorIKUpdated() override;

    float timer() const { return _timer; }
    float repathTimer() const { return _repathTimer; }
    float currentLookAtWeight() const { return _currentLookAtWeight; }

protected:
    // Designer fields.
    float _speed = 1.0f;                      // animator speed while running (0..10)
    float _lookAtWeight = 0.7f;               // head look-at weight with the target in front
    float _lookAtAngleThreshold = 15.0f;      // degrees within which the target is in front
    float _slerpSpeed = 5.0f;                 // share of the remaining turn per second
    float _repathDistanceMultiplier = 0.035f; // seconds of re-path delay per unit of distance
    float _repathVisualMinDuration = 0.05f;
    float _repathVisualMaxDuration = 5.0f;
    float _repathAudioMinDuration = 0.25f;
    float _repathAudioMaxDuration = 5.0f;
    float _maxDuration = 40.0f;               // longest chase in seconds

    float _timer = 0.0f;
    float _repathTimer = 0.0f;
    float _currentLookAtWeight = 0.0f;

private:
    AIStateType move(AIZombieStateMachine& z);
    AIStateType retarget(AIZombieStateMachine& z);
    // Sends the agent to the threat's new position when the delay for its distance has passed.
    void repath(AIZombieStateMachine& z, const AITarget& threat, float minDelay, float maxDelay);
};

}  // namespace game
