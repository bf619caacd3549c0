#pragma once
// The searching state and the hub the others come back to: the zombie stands and turns on
// the spot, towards a noise or a light (the right way when its intelligence roll succeeds),
// or towards the next corner of its path. A noise faced closely enough starts the chase, a
// path corner within reach resumes the patrol, and ten seconds without news send it back
// towards its waypoint.
#include "game/ai/AIZombieState.h"

namespace game {

class AIZombieState_Alerted1 : public AIZombieState {
    ZZ_COMPONENT(AIZombieState_Alerted1, AIZombieState)

    AIStateType GetStateType() override { return AIStateType::Alerted; }
    void OnEnterState() override;
    AIStateType OnUpdate() override;

    float maxDuration() const { return _maxDuration; }
    float timer() const { return _timer; }
    float directionChangeTimer() const { return _directionChangeTimer; }

protected:
    // Designer fields.
    float _maxDuration = 10.0f;             // seconds without news before heading for the waypoint
    float _waypointAngleThreshold = 90.0f;  // a path corner within this many degrees ends the turning
    float _threatAngleThreshold = 10.0f;    // a noise within this many degrees starts the chase
    float _directionChangeTime = 1.5f;      // seconds between two decisions on the turning direction
    float _slerpSpeed = 45.0f;              // degrees per second when the animation does not turn

    float _timer = 0.0f;                // counts down from _maxDuration
    float _directionChangeTimer = 0.0f; // time since the last turning decision

private:
    void decideTurn(float signedAngle, bool wise);
};

}  // namespace game
