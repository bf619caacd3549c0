#pragma once
// The base of the zombie's six behaviour states (Idle, Patrol, Alerted, Pursuit, Attack,
// Feeding). What it gives them:
// - the binding: a state only works on a machine whose exact class is AIZombieStateMachine
//   (zombieStateMachine() is null otherwise, and the state then perceives and plays nothing);
// - OnEnterState() plays the state's `audioClip` on the zombie's audio source; states call it
//   first from their own OnEnterState();
// - perception (OnTriggerEvent): every collider inside the sensor sphere, once per physics
//   step after the machine cleared its threats, may become the step's VisualThreat (the
//   player, a flashlight beam, food) or AudioThreat (a noise sphere). Priorities within a
//   step: the player beats a light and food whatever the distances; a light beats food and an
//   earlier light; food counts only when nothing else was seen and nothing heard before it;
//   among players, noises and foods the nearest wins;
// - ColliderIsVisible(): the line-of-sight test (cone of `fov` around the forward axis from
//   the sensor centre, a ray of sensorRadius × sight, nearer hits block the view except the
//   zombie's own body parts).
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/ai/AIState.h"
#include <memory>

namespace zz {
class AudioClip;
class PhysicsWorld;
}  // namespace zz

namespace game {

class AIZombieStateMachine;
class GameSceneManager;

class AIZombieState : public AIState {
    ZZ_COMPONENT(AIZombieState, AIState)

    // Played through the zombie's audio source when the state is entered.
    std::shared_ptr<zz::AudioClip> audioClip;

    void SetStateMachine(AIStateMachine* stateMachine) override;
    void OnEnterState() override;
    void OnTriggerEvent(AITriggerEventType eventType, zz::Collider& other) override;
    // True when `other`'s object is the nearest accepted hit of the sight ray; hitInfo gets
    // that hit (all zero when nothing was accepted).
    virtual bool ColliderIsVisible(zz::Collider& other, zz::RaycastHit& hitInfo, zz::LayerMask layerMask);

    AIZombieStateMachine* zombieStateMachine() const;
    zz::LayerMask playerLayerMask() const { return _playerLayerMask; }
    zz::LayerMask visualLayerMask() const { return _visualLayerMask; }

protected:
    void awake() override;
    // The calm states' (Idle's, Patrol's) answer to what the zombie perceives, first match
    // winning: a light seen means Alerted, the player seen Pursuit, a noise heard Alerted, food
    // seen Pursuit when `foodTempts` says so; the threat becomes the target. `stay` when none.
    AIStateType reactAsCalm(AIZombieStateMachine& z, AIStateType stay, bool (*foodTempts)(const AIZombieStateMachine&));

    zz::LayerMask _playerLayerMask{~0u};
    int _bodyPartLayer = -1;
    zz::LayerMask _visualLayerMask{~0u};
    zz::Handle<AIZombieStateMachine> _zombieStateMachine;

private:
    void perceivePlayer(zz::Collider& other);
    void perceiveLight(zz::Collider& other);
    void perceiveNoise(zz::Collider& other);
    void perceiveFood(zz::Collider& other);
    bool ownsBodyPart(const zz::Collider& part, const zz::Rigidbody* body, GameSceneManager* registry) const;

    zz::PhysicsWorld* _physics = nullptr;
};

}  // namespace game
