/*
 * Turns a lasting contact into blood and damage. start() looks up the owning zombie, its animator
 * and the scene registry, and onTriggerStay() works from those handles on each call. The blood
 * burst comes before the player is looked up, so a "Player" collider with no registered player
 * still bleeds but passes no damage on.
 */
#include "game/ai/AIDamageTrigger.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/core/CharacterManager.h"
#include "game/core/GameSceneManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIDamageTrigger) {
    type.field("_parameter", &AIDamageTrigger::_parameter);
    type.field("_bloodParticlesBurstAmount", &AIDamageTrigger::_bloodParticlesBurstAmount);
    type.field("_damageAmount", &AIDamageTrigger::_damageAmount);
    type.state("_stateMachine", &AIDamageTrigger::_stateMachine);
    type.state("_animator", &AIDamageTrigger::_animator);
    type.state("_parameterHash", &AIDamageTrigger::_parameterHash);
}

void AIDamageTrigger::start() {
    _stateMachine = getComponentInParent<AIZombieStateMachine>();
    // Without a zombie among the parents _animator stays null, and onTriggerStay() stops at its
    // first test.
    if (AIZombieStateMachine* zombie = _stateMachine.get()) _animator = zombie->animator();
    _parameterHash = zz::Animator::stringToHash(_parameter);
    _gameSceneManager = GameSceneManager::instance();
}

void AIDamageTrigger::onTriggerStay(zz::Collider& other) {
    zz::Animator* animator = _animator.get();
    if (!animator) return;
    if (!other.compareTag("Player")) return;
    // Exactly 0.9 still counts as not striking.
    if (animator->getFloat(_parameterHash) <= 0.9f) return;
    AIZombieStateMachine* zombie = _stateMachine.get();
    if (!zombie || zombie->isRagdoll()) return;

    burstBlood();

    GameSceneManager* registry = _gameSceneManager.get();
    if (!registry) return;
    const PlayerInfo* player = registry->GetPlayerInfo(other.instanceId());
    if (!player) return;
    // The amount is per call, not per second: at the default 0.1, ten steps of contact pass on 1.0
    // in total.
    if (CharacterManager* character = player->characterManager.get()) character->TakeDamage(_damageAmount);
}

void AIDamageTrigger::burstBlood() {
    GameSceneManager* registry = _gameSceneManager.get();
    zz::ParticleSystem* blood = registry ? registry->bloodParticles() : nullptr;
    if (!blood) return;
    zz::Transform& t = blood->transform();
    t.setPosition(transform().position());
    // Without a main camera the system keeps the rotation it had.
    if (zz::Camera* main = zz::Camera::main()) t.setRotation(main->transform().rotation());
    blood->setSimulationSpace(zz::SimulationSpace::World);
    blood->emit(_bloodParticlesBurstAmount);
}

}  // namespace game
