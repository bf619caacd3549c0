/*
 * Runs a zombie's body from hit to hit: it passes the values its states set to the animator, books
 * damage by body region, and moves between animation and physics. `_boneControlType` is the thread
 * through it all: enterRagdoll() sets Ragdoll, Reanimate() turns that into RagdollToAnim after a
 * wait, and lateUpdate() blends until finishReanimation() sets Animated again. TakeDamage() picks
 * between a hit reaction and the fall, and update() holds a zombie without health in the ragdoll.
 * start() has to build the snapshot list first, because freezePose() and blendPose() only walk the
 * entries already in it.
 */
#include "game/ai/AIZombieStateMachine.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Profiler.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ai/AIState.h"
#include "game/ai/UIZombieHealth.h"
#include <algorithm>

namespace game {

namespace {
// Counts the transform itself and its ancestors: 0 for null, 1 for an object without a parent, 2
// for its child. A parent therefore has a smaller depth than its children, which is all the sort
// of the snapshots needs.
int depth(const zz::Transform* t) {
    int d = 0;
    for (; t; t = t->parent()) ++d;
    return d;
}
}  // namespace

void RoutineRef::declareRecord(zz::RecordBuilder<RoutineRef>& r) { r.field("id", &zz::RoutineHandle::id); }

void BodyPartSnapshot::declareRecord(zz::RecordBuilder<BodyPartSnapshot>& r) {
    r.field("transform", &BodyPartSnapshot::transform)
        .field("position", &BodyPartSnapshot::position)
        .field("rotation", &BodyPartSnapshot::rotation)
        .field("restLocalPosition", &BodyPartSnapshot::restLocalPosition)
        .field("restLocalRotation", &BodyPartSnapshot::restLocalRotation)
        .field("posed", &BodyPartSnapshot::posed);
}

ZZ_DEFINE_COMPONENT(AIZombieStateMachine) {
    using Z = AIZombieStateMachine;
    type.field("_fov", &Z::_fov).range(10, 360);
    type.field("_sight", &Z::_sight).range(0, 1);
    type.field("_hearing", &Z::_hearing).range(0, 1);
    type.field("_aggression", &Z::_aggression).range(0, 1);
    type.field("_maxHealth", &Z::_maxHealth);
    type.field("_health", &Z::_health);
    type.field("_lowerBodyDamage", &Z::_lowerBodyDamage).range(0, 100);
    type.field("_upperBodyDamage", &Z::_upperBodyDamage).range(0, 100);
    type.field("_upperBodyThreshold", &Z::_upperBodyThreshold).range(0, 100);
    type.field("_limpThreshold", &Z::_limpThreshold).range(0, 100);
    type.field("_crawlThreshold", &Z::_crawlThreshold).range(0, 100);
    type.field("_intelligence", &Z::_intelligence).range(0, 1);
    type.field("_satisfaction", &Z::_satisfaction).range(0, 1);
    type.field("_replenishRate", &Z::_replenishRate);
    type.field("_depletionRate", &Z::_depletionRate);
    type.field("_reanimationBlendTime", &Z::_reanimationBlendTime);
    type.field("_reanimationWaitTime", &Z::_reanimationWaitTime);
    type.field("_geometryLayers", &Z::_geometryLayers);
    type.field("_audioSource", &Z::_audioSource);
    type.field("_hitSound", &Z::_hitSound);
    type.field("_healthUI", &Z::_healthUI);
    // From here on the members are run-time state rather than designer settings, so they are
    // registered with state() and carry no range.
    type.state("_seeking", &Z::_seeking);
    type.state("_feeding", &Z::_feeding);
    type.state("_attackType", &Z::_attackType);
    type.state("_speed", &Z::_speed);
    type.state("_isRagoll", &Z::_isRagoll);
    type.state("_boneControlType", &Z::_boneControlType);
    type.state("_bodyPartSnapShots", &Z::_bodyPartSnapShots);
    type.state("_ragdollEndTime", &Z::_ragdollEndTime);
    type.state("_ragdollHipPosition", &Z::_ragdollHipPosition);
    type.state("_ragdollFeetPosition", &Z::_ragdollFeetPosition);
    type.state("_ragdollHeadPosition", &Z::_ragdollHeadPosition);
    type.state("_reanimationRoutine", &Z::_reanimationRoutine);
    type.state("_animationTransitionTime", &Z::_animationTransitionTime);
    type.state("_speedHash", &Z::_speedHash);
    type.state("_feedingHash", &Z::_feedingHash);
    type.state("_seekingHash", &Z::_seekingHash);
    type.state("_attackHash", &Z::_attackHash);
    type.state("_stateHash", &Z::_stateHash);
    type.state("_crawlingHash", &Z::_crawlingHash);
    type.state("_lowerBodyDamageHash", &Z::_lowerBodyDamageHash);
    type.state("_upperBodyDamageHash", &Z::_upperBodyDamageHash);
    type.state("_hitHash", &Z::_hitHash);
    type.state("_hitTypeHash", &Z::_hitTypeHash);
    type.state("_reanimateFromBackHash", &Z::_reanimateFromBackHash);
    type.state("_reanimateFromFrontHash", &Z::_reanimateFromFrontHash);
    // The name is the one restartReanimation() passes to startRoutine(); keep the two alike.
    type.routine("Reanimate", &Z::Reanimate);
}

zz::AudioSource* AIZombieStateMachine::audioSource() const { return _audioSource.get(); }

// Both tests are needed: an id of 0 means no routine was started or it was stopped, while a
// routine that ran to its end leaves its old id behind, and only isRoutineRunning() tells that
// case apart.
bool AIZombieStateMachine::reanimationPending() const {
    return _reanimationRoutine.id != 0 && isRoutineRunning(_reanimationRoutine);
}

// --- start-up and the frame ---

void AIZombieStateMachine::start() {
    AIStateMachine::start();
    // Taken here, before any fall, so that the recorded local poses are those of the undisturbed
    // skeleton; blendPose() returns unposed bones to them.
    takeBodyPartSnapshots();
    // Damage can already be set in the designer fields, so a zombie that starts crippled must tell
    // the animator before its first hit.
    UpdateAnimatorDamage();
}

void AIZombieStateMachine::update() {
    ZZ_PROFILE_SCOPE("AI");
    // The base update goes first, so whatever it changes in speed, seeking, feeding or attack type
    // reaches the animator in the same frame.
    AIStateMachine::update();
    feedAnimator();
    deplete(zz::Time::deltaTime());
    // This check also catches health lowered through setHealth(), which by itself starts no fall:
    // the ragdoll then follows at the next update.
    if (_health > 0) return;
    // Dead: stay a ragdoll for good and keep telling the parent, every frame.
    stopReanimation();
    // Runs again every frame for a dead zombie, so each step in enterRagdoll() must bear
    // repeating. The routine is stopped before it, or a pending Reanimate() would make the bodies
    // kinematic and raise the dead.
    enterRagdoll("dead");
    die();
}

void AIZombieStateMachine::feedAnimator() {
    zz::Animator* a = _animator.get();
    if (!a) return;
    a->setFloat(_speedHash, _speed);
    a->setBool(_feedingHash, _feeding);
    a->setInteger(_seekingHash, _seeking);
    a->setInteger(_attackHash, _attackType);
    // The animator gets the enum's numeric value, so reordering AIStateType changes what the
    // animator's "State" conditions match.
    a->setInteger(_stateHash, static_cast<int>(_currentStateType));
}

// Hunger grows with the cube of the speed, so running costs far more than walking. At a depletion
// rate of 0.1, speed 1 takes 0.001 a second and speed 3 takes 27 × 0.1 / 100 = 0.027. Standing
// still costs nothing, and the result stops at 0.
void AIZombieStateMachine::deplete(float dt) {
    _satisfaction = std::max(0.0f, _satisfaction - _speed * _speed * _speed * _depletionRate * dt / 100.0f);
}

// Sent only at start and after hits, not every frame, so code that changes the damage counters
// elsewhere has to call this too.
void AIZombieStateMachine::UpdateAnimatorDamage() {
    zz::Animator* a = _animator.get();
    if (!a) return;
    a->setBool(_crawlingHash, isCrawling());
    a->setInteger(_lowerBodyDamageHash, _lowerBodyDamage);
    a->setInteger(_upperBodyDamageHash, _upperBodyDamage);
}

// --- ragdoll and death ---

void AIZombieStateMachine::enterRagdoll(std::string_view reason) {
    _isRagoll = true;
    // The test keeps the repeated calls for a dead zombie from entering the null state again once
    // no state is current.
    if (_currentState) EnterState(nullptr, AIStateType::None, reason);
    // Agent and animator are switched off before the bodies are released: both write transforms
    // and would fight the physics over the same bones.
    if (zz::NavMeshAgent* agent = _navAgent.get()) agent->setEnabled(false);
    if (zz::Animator* a = _animator.get()) a->setEnabled(false);
    if (zz::Collider* c = _collider.get()) c->setEnabled(false);
    _inMeleeRange = false;
    // Non-kinematic bodies are moved by the physics, which is what makes the skeleton fall.
    // Reanimate() sets them back.
    for (const auto& part : _bodyParts)
        if (zz::Rigidbody* body = part.get()) body->setIsKinematic(false);
    _boneControlType = AIBoneControlType::Ragdoll;
}

// Reached from update() every frame and from TakeDamage() on every hit while dead, so whoever
// receives "OnDead" must cope with repeats.
void AIZombieStateMachine::die() {
    RecordStateType(AIStateType::Dead, "health reached 0");
    sendOnDead();
}

void AIZombieStateMachine::sendOnDead() {
    if (zz::GameObject* parent = gameObject().parentObject()) parent->sendMessageUpwards("OnDead");
}

// Clearing the id makes a second call harmless and lets reanimationPending() answer false at once.
void AIZombieStateMachine::stopReanimation() {
    if (_reanimationRoutine.id != 0) stopRoutine(_reanimationRoutine);
    _reanimationRoutine.id = 0;
}

// Stopping the old routine first leaves at most one waiting. With a wait of 3 seconds, hits at 0
// and 2 seconds get the zombie up at 5, not at 3.
void AIZombieStateMachine::restartReanimation() {
    stopReanimation();
    _reanimationRoutine.id = startRoutine(Reanimate(), "Reanimate").id;
}

// --- damage ---

void AIZombieStateMachine::applyRegionDamage(zz::Rigidbody* bodyPart, int damage, bool& lowerBodyHit) {
    lowerBodyHit = false;
    if (!bodyPart) return;
    const zz::GameObject& part = bodyPart->gameObject();
    const bool head = part.compareTag("Head"), upper = part.compareTag("Upper Body"),
               lower = part.compareTag("Lower Body");
    if (!head && !upper && !lower) return;
    if (upper) _upperBodyDamage += damage;
    if (lower) _lowerBodyDamage += damage;
    // Held at 0, so 25 damage at 10 health leaves 0 and not -15.
    _health = std::max(_health - damage, 0);
    if (upper || lower) UpdateAnimatorDamage();
    lowerBodyHit = lower;
}

void AIZombieStateMachine::gruntAtHit(int damage) {
    zz::AudioSource* source = _audioSource.get();
    if (source && _hitSound && damage > 0) source->playOneShot(_hitSound);
}

void AIZombieStateMachine::TakeDamage(const zz::Vector3& position, const zz::Vector3& /*force*/, int damage,
                                      zz::Rigidbody* bodyPart, zz::Component* characterManager, int hitDirection) {
    if (UIZombieHealth* bar = _healthUI.get()) bar->Damage(static_cast<float>(damage));

    // A lying zombie plays no reaction and needs no new fall, so this branch only books the damage
    // and then either restarts the wait or reports the death.
    if (_boneControlType == AIBoneControlType::Ragdoll) {
        if (!bodyPart) return;
        bool lowerBodyHit = false;
        applyRegionDamage(bodyPart, damage, lowerBodyHit);
        UpdateAnimatorDamage();
        if (_health > 0) gruntAtHit(damage);
        if (_health > 0) {
            restartReanimation();  // each hit on a lying zombie restarts its wait
        } else {
            stopReanimation();
            die();
        }
        return;
    }

    bool behind = false;
    // In the zombie's local space forward is +z, so a character with a negative z stands behind
    // it. Without a character the hit counts as coming from the front.
    if (characterManager)
        behind = transform().inverseTransformPoint(characterManager->transform().position()).z < 0.0f;
    bool ragdollCause = false;
    // The lower-body flag goes straight into `ragdollCause`: a leg hit knocks the zombie down
    // whatever the damage.
    applyRegionDamage(bodyPart, damage, ragdollCause);
    if (_health < 1) {
        // Silences what the source is playing, as the dead zombie's state would otherwise go on
        // being heard.
        if (zz::AudioSource* source = _audioSource.get()) source->stop();
        ragdollCause = true;
    } else {
        gruntAtHit(damage);
    }

    // Staying on its feet needs all of these at once. A zombie still blending out of the ragdoll
    // is RagdollToAnim and falls again, and so does a crawling one. For example, 20 damage to the
    // upper body from the front at full health gives a reaction, while the same hit from behind
    // gives the ragdoll.
    if (_boneControlType == AIBoneControlType::Animated && !isCrawling() && !behind && !ragdollCause &&
        !_cinematicEnabled) {
        reactToHit(position, bodyPart, hitDirection);
        return;
    }
    enterRagdoll(behind ? "knocked down from behind" : ragdollCause ? "knocked down" : "knocked down while unsteady");
    if (_health > 0) restartReanimation();
    else die();
}

void AIZombieStateMachine::reactToHit(const zz::Vector3& position, zz::Rigidbody* bodyPart, int hitDirection) {
    _isRagoll = false;
    float angle = 0.0f;
    // Zero means the caller gave no side, so it is worked out from the hit position. With -1 or 1
    // the angle stays 0 and the given side decides alone.
    if (hitDirection == 0) {
        // The side of the hit is judged in the horizontal plane: measured in 3D, the height of a
        // head shot alone would put a blow from straight ahead some 80 degrees to one side.
        zz::Vector3 toHit = position - transform().position();
        toHit.y = 0.0f;
        angle = AIState::FindSignedAngle(zz::math::normalized(toHit), transform().forward());
    }
    const bool left = hitDirection == -1, right = hitDirection == 1;
    // Head hits give 1, 2 or 3 and upper-body hits 4, 5 or 6, the middle number being the central
    // hit; anything else stays 0. The central zone is 10 degrees to each side for the head and 20
    // for the upper body, so an angle of 15 gives 3 on the head but 5 on the upper body.
    int hitType = 0;
    if (bodyPart && bodyPart->gameObject().compareTag("Head"))
        hitType = left || angle < -10.0f ? 1 : right || angle > 10.0f ? 3 : 2;
    else if (bodyPart && bodyPart->gameObject().compareTag("Upper Body"))
        hitType = left || angle < -20.0f ? 4 : right || angle > 20.0f ? 6 : 5;
    if (zz::Animator* a = _animator.get()) {
        a->setInteger(_hitTypeHash, hitType);
        a->setTrigger(_hitHash);
    }
}

// --- getting up ---

zz::Transform* AIZombieStateMachine::humanBone(int bone) const {
    zz::Animator* a = _animator.get();
    return a ? a->getBoneTransform(static_cast<zz::HumanBodyBones>(bone)) : nullptr;
}

// Falls back to the zombie's own position unless both feet are found, so callers always get a
// usable point.
zz::Vector3 AIZombieStateMachine::feetMidpoint() const {
    zz::Transform* left = humanBone(static_cast<int>(zz::HumanBodyBones::LeftFoot));
    zz::Transform* right = humanBone(static_cast<int>(zz::HumanBodyBones::RightFoot));
    if (!left || !right) return transform().position();
    return (left->position() + right->position()) * 0.5f;
}

// Ends at once unless the zombie is in the ragdoll with an animator. The routine only prepares the
// rise; from RagdollToAnim on, lateUpdate() does the work frame by frame.
zz::Routine AIZombieStateMachine::Reanimate() {
    if (_boneControlType != AIBoneControlType::Ragdoll || !_animator) co_return;
    co_await zz::waitForSeconds(_reanimationWaitTime);
    // lateUpdate() measures both the placement phase and the blend from this moment.
    _ragdollEndTime = zz::Time::time();
    for (const auto& part : _bodyParts)
        if (zz::Rigidbody* body = part.get()) body->setIsKinematic(true);
    _boneControlType = AIBoneControlType::RagdollToAnim;
    // Must come after the bodies are kinematic and before the animator is enabled, or the pose
    // stored would no longer be the one the zombie lay in.
    freezePose();
    zz::Animator* a = _animator.get();
    // Checked again because the animator may have gone during the wait.
    if (!a) co_return;
    a->setEnabled(true);
    ReloadAnimatorState();
    if (zz::Transform* root = _rootBone.get()) {
        zz::Vector3 axis;
        // The alignment names the local axis of the hip bone that points out of the zombie's
        // front; rigs differ in this. A wrong setting picks the wrong getting-up clip.
        switch (_rootBoneAlignment) {
        case AIBoneAlignmentType::XAxis: axis = root->right(); break;
        case AIBoneAlignmentType::YAxis: axis = root->up(); break;
        case AIBoneAlignmentType::XAxisInverted: axis = -root->right(); break;
        case AIBoneAlignmentType::YAxisInverted: axis = -root->up(); break;
        case AIBoneAlignmentType::ZAxisInverted: axis = -root->forward(); break;
        default: axis = root->forward(); break;
        }
        // Front facing up: it lies on its back.
        a->setTrigger(axis.y >= 0.0f ? _reanimateFromBackHash : _reanimateFromFrontHash);
    }
    _isRagoll = false;
}

// Only what the ragdoll moves is blended back: the root and the bones with a body. Whatever
// hangs below them (hands, feet, meshes) follows its parent untouched; turning it in world space
// too would leave its local pose twisted, as no animation pass writes it back.
void AIZombieStateMachine::takeBodyPartSnapshots() {
    _bodyPartSnapShots.clear();
    // Skips a null bone and one already listed: the root bone usually carries a body as well and
    // would otherwise be blended twice.
    auto add = [&](zz::Transform* bone) {
        if (!bone) return;
        for (const BodyPartSnapshot& s : _bodyPartSnapShots)
            if (s.transform.get() == bone) return;
        BodyPartSnapshot s;
        s.transform = bone;
        s.position = bone->position();
        s.rotation = bone->rotation();
        // The local rest pose is written only here. freezePose() later overwrites position and
        // rotation but leaves these two alone.
        s.restLocalPosition = bone->localPosition();
        s.restLocalRotation = bone->localRotation();
        _bodyPartSnapShots.push_back(s);
    };
    add(_rootBone.get());  // first: the getting-up clip is chosen by the way it lay
    for (const auto& part : _bodyParts)
        if (zz::Rigidbody* body = part.get()) add(&body->transform());
    // Parents before children, so each bone blends towards a target its parent has settled.
    std::stable_sort(_bodyPartSnapShots.begin() + (_bodyPartSnapShots.empty() ? 0 : 1), _bodyPartSnapShots.end(),
                     [](const BodyPartSnapshot& a, const BodyPartSnapshot& b) {
                         return depth(a.transform.get()) < depth(b.transform.get());
                     });
}

// Refreshes the world pose of each listed bone and notes whether the animator writes it, which
// decides how blendPose() finds its target. Head, feet and hip positions are kept apart for
// placeOnGround().
void AIZombieStateMachine::freezePose() {
    zz::Animator* animator = _animator.get();
    for (BodyPartSnapshot& s : _bodyPartSnapShots)
        if (zz::Transform* bone = s.transform.get()) {
            s.position = bone->position();
            s.rotation = bone->rotation();
            s.posed = animator && animator->posesBone(*bone);
        }
    zz::Transform* head = humanBone(static_cast<int>(zz::HumanBodyBones::Head));
    _ragdollHeadPosition = head ? head->position() : transform().position();
    _ragdollFeetPosition = feetMidpoint();
    zz::Transform* root = _rootBone.get();
    _ragdollHipPosition = root ? root->position() : transform().position();
}

// Blends after the animation pass, whose bone transforms are the targets. With a transition time
// of 0.1, a blend time of 1.5 and the ragdoll ended at 10.0, the zombie is placed until 10.1, half
// blended at 10.85 and finished at 11.6. Until 10.1 the blend is 0, so the frozen pose stays on
// view while the root moves beneath it.
void AIZombieStateMachine::lateUpdate() {
    ZZ_PROFILE_SCOPE("AI");
    if (_boneControlType != AIBoneControlType::RagdollToAnim) return;
    const float now = zz::Time::time();
    if (now <= _ragdollEndTime + _animationTransitionTime) placeOnGround();
    const float sinceBlendStart = now - _ragdollEndTime - _animationTransitionTime;
    // A blend time of zero or less snaps to the animation once the placement phase is over.
    const float blend = _reanimationBlendTime > 0.0f ? std::clamp(sinceBlendStart / _reanimationBlendTime, 0.0f, 1.0f)
                        : sinceBlendStart > 0.0f     ? 1.0f
                                                     : 0.0f;
    blendPose(blend);
    // The exact comparison holds because both the clamp and the snap yield exactly 1.
    if (blend == 1.0f) finishReanimation();
}

void AIZombieStateMachine::placeOnGround() {
    zz::Transform& self = transform();
    zz::Transform* root = _rootBone.get();
    // How far the animated hip is from where the ragdoll's hip lay; moving the zombie by this much
    // brings the clip to the body.
    const zz::Vector3 offset = _ragdollHipPosition - (root ? root->position() : self.position());
    const zz::Vector3 newRoot = self.position() + offset;

    float groundY = zz::math::kLowest;
    auto& physics = world().system<zz::PhysicsWorld>();
    // The ray starts 0.25 above the hip position so that a floor level with it is still hit. Of
    // all hits outside the zombie's own hierarchy the highest wins: surfaces at 0 and 0.2 give
    // 0.2.
    for (const zz::RaycastHit& hit : physics.raycastAll(newRoot + zz::math::kUp * 0.25f, -zz::math::kUp,
                                                        zz::math::kInfinity, _geometryLayers)) {
        if (!hit.collider || hit.collider->transform().isChildOf(self)) continue;
        groundY = std::max(groundY, hit.point.y);
    }
    // No ground under the ragdoll (no geometry layers, or nothing below): look for the mesh
    // around the ragdoll itself and keep the height the zombie had when nothing is found.
    const bool grounded = groundY != zz::math::kLowest;
    const float probeY = grounded ? groundY : newRoot.y;

    zz::NavMeshAgent* agent = _navAgent.get();
    const float baseOffset = agent ? agent->baseOffset() : 0.0f;
    auto sample = world().system<zz::NavigationSystem>().samplePosition({newRoot.x, probeY, newRoot.z}, 25.0f);
    // The agent's base offset is added so the root stands at the height the agent will hold it at
    // once it is enabled again.
    if (sample) self.setPosition(sample->position + zz::math::kUp * baseOffset);
    else self.setPosition({newRoot.x, grounded ? groundY + baseOffset : self.position().y, newRoot.z});

    zz::Transform* head = humanBone(static_cast<int>(zz::HumanBodyBones::Head));
    if (!head) return;
    // Turn the zombie so the getting-up clip lies along the line the ragdoll lay on. Only the
    // heading is matched: a head that lay a little higher than the feet must not leave the
    // risen zombie leaning for good.
    zz::Vector3 ragdollUp = _ragdollHeadPosition - _ragdollFeetPosition;
    zz::Vector3 animatedUp = head->position() - feetMidpoint();
    ragdollUp.y = 0.0f;
    animatedUp.y = 0.0f;
    // A head right above the feet leaves no horizontal line, and a vector of almost no length has
    // no direction to turn to, so the heading stays.
    if (glm::length(ragdollUp) < 1e-4f || glm::length(animatedUp) < 1e-4f) return;
    self.setRotation(self.rotation() * zz::math::fromToRotation(animatedUp, ragdollUp));
}

// The target of a posed bone is where this frame's animation pass put it; a bone with a body
// that no clip writes goes back to its own local pose under its (blended) parent.
void AIZombieStateMachine::blendPose(float blend) {
    zz::Transform* root = _rootBone.get();
    for (const BodyPartSnapshot& s : _bodyPartSnapShots) {
        zz::Transform* bone = s.transform.get();
        if (!bone) continue;
        if (!s.posed) {
            // The animator does not rewrite such a bone, so it still holds last frame's blended
            // pose; without this reset that pose would serve as its own target.
            bone->setLocalPosition(s.restLocalPosition);
            bone->setLocalRotation(s.restLocalRotation);
        }
        // Posed bones other than the root blend only their rotation. Their position follows from
        // the parent, which keeps the limbs at their proper length.
        if (bone == root || !s.posed) bone->setPosition(zz::math::lerp(s.position, bone->position(), blend));
        bone->setRotation(zz::math::slerp(s.rotation, bone->rotation(), blend));
    }
}

// The agent is enabled only now, after placeOnGround() has put the zombie where it can walk. The
// fall left no current state, so Alerted is entered here to give the zombie a behaviour again.
void AIZombieStateMachine::finishReanimation() {
    _boneControlType = AIBoneControlType::Animated;
    if (zz::NavMeshAgent* agent = _navAgent.get()) agent->setEnabled(true);
    if (zz::Collider* c = _collider.get()) c->setEnabled(true);
    if (AIState* alerted = state(AIStateType::Alerted)) EnterState(alerted, AIStateType::Alerted, "got up");
}

}  // namespace game
