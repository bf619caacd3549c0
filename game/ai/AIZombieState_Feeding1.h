#pragma once
// A hungry zombie eats at the food it reached: it stays there, turns to the food and brings
// its head onto it, and while the eating clip plays on the animator's "Cinematic" layer it
// refills its satisfaction and sprays blood from its mouth through the scene's shared blood
// particle system. Full, or disturbed by anything seen or heard, it becomes alert.
#include "engine/animation/AnimatorHash.h"
#include "game/ai/AIZombieState.h"

namespace game {

class AIZombieState_Feeding1 : public AIZombieState {
    ZZ_COMPONENT(AIZombieState_Feeding1, AIZombieState)

    AIStateType GetStateType() override { return AIStateType::Feeding; }
    void OnEnterState() override;
    void OnExitState() override;
    AIStateType OnUpdate() override;

    int eatingLayerIndex() const { return _eatingLayerIndex; }
    float timer() const { return _timer; }

protected:
    // Designer fields.
    float _slerpSpeed = 5.0f;                    // share of the remaining turn per second
    zz::Handle<zz::Transform> _bloodParticlesMount;  // where the bursts come from (the mouth)
    float _bloodParticlesBurstTime = 0.1f;       // least seconds between two bursts
    int _bloodParticlesBurstAmount = 10;         // particles per burst

    int _eatingStateHash = zz::animatorHash("Feeding State");
    int _crawlEatingStateHash = zz::animatorHash("Crawl Feeding State");
    int _eatingLayerIndex = -1;  // "Cinematic", looked up on the first entry
    float _timer = 0.0f;         // since entry or the last burst

private:
    bool eating(AIZombieStateMachine& z) const;
    void burst();
    void closeInOnFood(AIZombieStateMachine& z, float dt);
};

}  // namespace game
