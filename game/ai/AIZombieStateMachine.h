#pragma once
// The zombie: its senses, health and hunger, the values its states set for the animator and
// their transfer every frame, damage by body region with crippling, hit reactions, the fall
// into the ragdoll, death ("OnDead" sent up from the parent, every frame and every hit while
// dead), and getting up again: Reanimate() waits, freezes the ragdoll pose and starts the
// getting-up clip; the blending step in lateUpdate() places the zombie on the ground and the
// navigation mesh and blends every bone from the frozen pose into the animation, after which
// the zombie is animated again in the Alerted state.
//
// Objects of a zombie: a parent that receives "OnDead"; the root with this machine, its
// states, a NavMeshAgent, an Animator, the main collider and an AudioSource; under it the
// skeleton with its root (hip) bone `_rootBone` and rigid bodies on "AI Body Part" tagged
// "Head", "Upper Body" or "Lower Body"; the sensor object (sphere trigger and AISensor); a
// separate target-trigger object.
#include "engine/animation/AnimatorHash.h"
#include "engine/core/Layers.h"
#include "engine/core/Routine.h"
#include "game/ai/AIStateMachine.h"
#include "game/ai/BodyPartSnapshot.h"
#include <limits>
#include <memory>
#include <vector>

namespace zz {
class AudioClip;
class AudioSource;
template <class T>
class RecordBuilder;
}  // namespace zz

namespace game {

class UIZombieHealth;

// A running routine as a dumpable record: its id, 0 when none was started.
struct RoutineRef : zz::RoutineHandle {
    static void declareRecord(zz::RecordBuilder<RoutineRef>& r);
};

class AIZombieStateMachine : public AIStateMachine {
    ZZ_COMPONENT(AIZombieStateMachine, AIStateMachine)

    // --- properties ---
    int maxHealth() const { return _maxHealth; }
    bool isRagdoll() const { return _isRagoll; }
    float replenishRate() const { return _replenishRate; }
    float fov() const { return _fov; }
    float hearing() const { return _hearing; }
    float sight() const { return _sight; }
    float intelligence() const { return _intelligence; }
    zz::AudioSource* audioSource() const;
    float satisfaction() const { return _satisfaction; }
    void setSatisfaction(float v) { _satisfaction = v; }
    float aggression() const { return _aggression; }
    void setAggression(float v) { _aggression = v; }
    int health() const { return _health; }
    void setHealth(int v) { _health = v; }
    int attackType() const { return _attackType; }
    void setAttackType(int v) { _attackType = v; }
    bool feeding() const { return _feeding; }
    void setFeeding(bool v) { _feeding = v; }
    int seeking() const { return _seeking; }
    void setSeeking(int v) { _seeking = v; }
    float speed() const { return _speed; }
    void setSpeed(float v) { _speed = v; }
    bool isCrawling() const { return _crawlThreshold > 0 && _lowerBodyDamage >= _crawlThreshold; }

    int lowerBodyDamage() const { return _lowerBodyDamage; }
    int upperBodyDamage() const { return _upperBodyDamage; }
    AIBoneControlType boneControlType() const { return _boneControlType; }
    float ragdollEndTime() const { return _ragdollEndTime; }
    float reanimationWaitTime() const { return _reanimationWaitTime; }
    float reanimationBlendTime() const { return _reanimationBlendTime; }
    float animationTransitionTime() const { return _animationTransitionTime; }
    zz::LayerMask geometryLayers() const { return _geometryLayers; }
    const std::vector<BodyPartSnapshot>& bodyPartSnapShots() const { return _bodyPartSnapShots; }
    bool reanimationPending() const;

    // Writes "Crawling", "Lower Body Damage" and "Upper Body Damage" to the animator.
    void UpdateAnimatorDamage();
    // Damage by region: hit reactions for a standing zombie, the ragdoll for lower-body hits,
    // hits from behind, hits during cinematic animations and lethal hits; `force` is unused.
    void TakeDamage(const zz::Vector3& position, const zz::Vector3& force, int damage, zz::Rigidbody* bodyPart,
                    zz::Component* characterManager, int hitDirection) override;
    // The getting-up routine (TakeDamage starts it, stopping the one before).
    zz::Routine Reanimate();

protected:
    void start() override;
    void update() override;
    void lateUpdate() override;

private:
    void feedAnimator();
    void deplete(float dt);
    void enterRagdoll(std::string_view reason);
    void die();
    void sendOnDead();
    void restartReanimation();
    void stopReanimation();
    void reactToHit(const zz::Vector3& position, zz::Rigidbody* bodyPart, int hitDirection);
    void gruntAtHit(int damage);
    void applyRegionDamage(zz::Rigidbody* bodyPart, int damage, bool& lowerBodyHit);
    void takeBodyPartSnapshots();
    void freezePose();
    void placeOnGround();
    void blendPose(float blend);
    void finishReanimation();
    zz::Vector3 feetMidpoint() const;
    zz::Transform* humanBone(int bone) const;

    // Designer fields.
    float _fov = 50.0f;
    float _sight = 0.5f;
    float _hearing = 1.0f;
    float _aggression = 0.5f;
    int _maxHealth = 100;
    int _health = 100;
    int _lowerBodyDamage = 0;
    int _upperBodyDamage = 0;
    int _upperBodyThreshold = 30;
    int _limpThreshold = 30;
    int _crawlThreshold = 90;
    float _intelligence = 0.5f;
    float _satisfaction = 1.0f;
    float _replenishRate = 0.5f;
    float _depletionRate = 0.1f;
    float _reanimationBlendTime = 1.5f;
    float _reanimationWaitTime = 3.0f;
    zz::LayerMask _geometryLayers;
    zz::Handle<zz::AudioSource> _audioSource;
    // A grunt played over the state's voice on every hit the zombie lives through.
    std::shared_ptr<zz::AudioClip> _hitSound;
    // The zombie's health bar; told of every hit before the damage is applied.
    zz::Handle<UIZombieHealth> _healthUI;

    // Run-time state.
    int _seeking = 0;
    bool _feeding = false;
    int _attackType = 0;
    float _speed = 0.0f;
    bool _isRagoll = false;
    AIBoneControlType _boneControlType = AIBoneControlType::Animated;
    std::vector<BodyPartSnapshot> _bodyPartSnapShots;
    float _ragdollEndTime = std::numeric_limits<float>::lowest();
    zz::Vector3 _ragdollHipPosition{0.0f};
    zz::Vector3 _ragdollFeetPosition{0.0f};
    zz::Vector3 _ragdollHeadPosition{0.0f};
    RoutineRef _reanimationRoutine;
    float _animationTransitionTime = 0.1f;

    // Animator parameter ids, computed with the object.
    int _speedHash = zz::animatorHash("Speed");
    int _feedingHash = zz::animatorHash("Feeding");
    int _seekingHash = zz::animatorHash("Seeking");
    int _attackHash = zz::animatorHash("Attack");
    int _stateHash = zz::animatorHash("State");
    int _crawlingHash = zz::animatorHash("Crawling");
    int _lowerBodyDamageHash = zz::animatorHash("Lower Body Damage");
    int _upperBodyDamageHash = zz::animatorHash("Upper Body Damage");
    int _hitHash = zz::animatorHash("Hit");
    int _hitTypeHash = zz::animatorHash("HitType");
    int _reanimateFromBackHash = zz::animatorHash("Reanimate From Back");
    int _reanimateFromFrontHash = zz::animatorHash("Reanimate From Front");
};

}  // namespace game
