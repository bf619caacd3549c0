/*
 * Feeds the zombie frame by frame: each update first looks for a reason to stop (enough
 * satisfaction, then something seen, then something heard) and only without one goes on to refill,
 * spray blood, turn and shift the body. Refilling and bursts depend on eating(), which compares
 * the state playing on the cached animator layer with two hashes, while turning and closing in do
 * not wait for the clip. _timer is reset by entry and by an emitted burst.
 */
#include "game/ai/AIZombieState_Feeding1.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"
#include "game/core/GameSceneManager.h"
#include <algorithm>

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState_Feeding1) {
    using S = AIZombieState_Feeding1;
    type.field("_slerpSpeed", &S::_slerpSpeed);
    type.field("_bloodParticlesMount", &S::_bloodParticlesMount);
    type.field("_bloodParticlesBurstTime", &S::_bloodParticlesBurstTime).range(0.01, 1);
    type.field("_bloodParticlesBurstAmount", &S::_bloodParticlesBurstAmount).range(1, 100);
    type.state("_eatingStateHash", &S::_eatingStateHash);
    type.state("_crawlEatingStateHash", &S::_crawlEatingStateHash);
    type.state("_eatingLayerIndex", &S::_eatingLayerIndex);
    type.state("_timer", &S::_timer);
}

void AIZombieState_Feeding1::OnEnterState() {
    zz::log("Entering feeding State");
    AIZombieState::OnEnterState();
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return;
    // -1 marks an index not looked up yet. While it stays negative eating() is false, so nothing
    // is refilled and no blood is sprayed; the next entry then tries the lookup again.
    if (_eatingLayerIndex == -1)
        if (zz::Animator* animator = z->animator()) _eatingLayerIndex = animator->getLayerIndex("Cinematic");
    _timer = 0.0f;
    z->setFeeding(true);
    z->setSeeking(0);
    z->setSpeed(0.0f);
    z->setAttackType(0);
    z->NavAgentControl(true, false);
}

void AIZombieState_Feeding1::OnExitState() {
    if (AIZombieStateMachine* z = _zombieStateMachine.get()) z->setFeeding(false);
}

AIStateType AIZombieState_Feeding1::OnUpdate() {
    using steering::switchTo;
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z) return AIStateType::Feeding;
    const float dt = zz::Time::deltaTime();
    _timer += dt;

    if (z->satisfaction() > 0.9f) {
        // The returned position is dropped: the call is made for its effect on the state machine.
        // Passing false keeps the current waypoint, where true moves on to the next one.
        z->GetWaypointPosition(false);
        return switchTo(*z, AIStateType::Alerted, "full: back to the waypoint");
    }
    const AITargetType seen = z->VisualThreat.type();
    // Food in view is no disturbance; a player or a light is, and it is handled before a noise.
    if (seen != AITargetType::None && seen != AITargetType::Visual_Food) {
        z->SetTarget(z->VisualThreat);
        return switchTo(*z, AIStateType::Alerted, "disturbed by something seen");
    }
    if (z->AudioThreat.type() == AITargetType::Audio) {
        z->SetTarget(z->AudioThreat);
        return switchTo(*z, AIStateType::Alerted, "disturbed by a noise");
    }

    // Only the eating clip itself refills: while the controller still blends into it the
    // zombie just turns and moves its head to the food.
    if (eating(*z)) {
        // The rate counts in hundredths per second: at a rate of 10, a frame of 0.02 s adds 0.002.
        // The sum is capped at 1.
        z->setSatisfaction(std::min(z->satisfaction() + dt * z->replenishRate() / 100.0f, 1.0f));
        // With a burst time of 0.1 s and frames of 0.03 s, the timer reads 0.09 after three frames
        // and 0.12 after the fourth, which bursts.
        if (_timer > _bloodParticlesBurstTime && _bloodParticlesMount) burst();
    }
    if (!z->useRootRotation())
        steering::slerpTowards(z->transform(), steering::faceAtOwnHeight(z->transform(), z->targetPosition()),
                               dt * _slerpSpeed);
    closeInOnFood(*z, dt);
    return AIStateType::Feeding;
}

bool AIZombieState_Feeding1::eating(AIZombieStateMachine& z) const {
    zz::Animator* animator = z.animator();
    if (!animator || _eatingLayerIndex < 0) return false;
    const int playing = animator->getCurrentAnimatorStateInfo(_eatingLayerIndex).shortNameHash;
    return playing == _eatingStateHash || playing == _crawlEatingStateHash;
}

// One burst from the mouth; the shared system is moved by whichever zombie bursts last, and in
// world space the particles already out stay where they were emitted.
void AIZombieState_Feeding1::burst() {
    GameSceneManager* registry = GameSceneManager::instance();
    zz::ParticleSystem* blood = registry ? registry->bloodParticles() : nullptr;
    if (!blood) return;
    const zz::Transform& mount = *_bloodParticlesMount.get();
    blood->transform().setPosition(mount.position());
    blood->transform().setRotation(mount.rotation());
    blood->setSimulationSpace(zz::SimulationSpace::World);
    blood->emit(_bloodParticlesBurstAmount);
    // Reset only after an emission: without a registry or a particle system the timer runs on and
    // the next eating frame tries again.
    _timer = 0.0f;
}

// Moves the zombie by the head-to-food offset times the frame time, so the head closes in.
void AIZombieState_Feeding1::closeInOnFood(AIZombieStateMachine& z, float dt) {
    zz::Animator* animator = z.animator();
    zz::Transform* head = animator ? animator->getBoneTransform(zz::HumanBodyBones::Head) : nullptr;
    if (!head) return;
    zz::Transform& t = z.transform();
    const zz::Vector3 v = z.targetPosition() - head->position();
    // The step shrinks with the offset: 0.5 units away, a frame of 0.02 s moves the body by 0.01.
    // The offset includes its vertical part, so the height shifts too.
    t.setPosition(zz::math::lerp(t.position(), t.position() + v, dt));
}

}  // namespace game
