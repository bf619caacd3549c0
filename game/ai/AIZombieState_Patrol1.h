#pragma once
// The zombie walks its waypoint network with the navigation agent, turning itself towards the
// walking direction. A path corner too far to the side sends it to Alerted to turn on the
// spot; a lost or unusable path moves it on to the next waypoint. The player or near enough
// food starts a chase, a light or a noise makes it alert.
#include "game/ai/AIZombieState.h"

namespace game {

class AIZombieState_Patrol1 : public AIZombieState {
    ZZ_COMPONENT(AIZombieState_Patrol1, AIZombieState)

    AIStateType GetStateType() override { return AIStateType::Patrol; }
    void OnEnterState() override;
    AIStateType OnUpdate() override;
    void OnDestinationReached(bool isReached) override;

    float turnOnSpotThreshold() const { return _turnOnSpotThreshold; }
    float slerpSpeed() const { return _slerpSpeed; }
    float speed() const { return _speed; }

protected:
    // Designer fields.
    float _turnOnSpotThreshold = 80.0f;  // degrees to the next corner that are still walked
    float _slerpSpeed = 5.0f;            // share of the remaining turn per second
    float _speed = 1.0f;                 // animator speed while walking (0..3)

    // A zombie that came to its waypoint in another state (an alerted zombie without root
    // motion walks on along its path while it turns) already stands inside the target trigger
    // when patrolling begins, and no entry into it is ever reported: the first update with a
    // path checks for that once and moves on to the next waypoint.
    bool _arrivalPending = false;
    int _entryWaypoint = -1;

private:
    void moveOnIfAlreadyThere(AIZombieStateMachine& z);
};

}  // namespace game
