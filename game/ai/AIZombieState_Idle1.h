#pragma once
// The zombie stands still for a random time drawn on each visit, then heads for its current
// waypoint by way of Alerted (which turns it towards the path). Anything seen or heard ends
// the wait at once: the player or food starts a chase, a light or a noise makes it alert.
#include "game/ai/AIZombieState.h"

namespace game {

class AIZombieState_Idle1 : public AIZombieState {
    ZZ_COMPONENT(AIZombieState_Idle1, AIZombieState)

    AIStateType GetStateType() override { return AIStateType::Idle; }
    void OnEnterState() override;
    AIStateType OnUpdate() override;

    zz::Vector2 idleTimeRange() const { return _idleTimeRange; }
    float idleTime() const { return _idleTime; }
    float timer() const { return _timer; }

protected:
    // Designer: seconds (min, max) of one visit's wait, both ends possible.
    zz::Vector2 _idleTimeRange{10.0f, 60.0f};

    float _idleTime = 0.0f;
    float _timer = 0.0f;
};

}  // namespace game
