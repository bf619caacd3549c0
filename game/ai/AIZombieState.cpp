/*
 * Turns the sensor's trigger contacts into a zombie's visual and audio threats and gives calm
 * states a shared reaction to them. OnTriggerEvent() sorts a contact by tag to a perceive
 * function, which measures from the sensor's centre and writes VisualThreat or AudioThreat on the
 * machine. Player and food must also pass the line-of-sight ray; light and noise need none.
 * Contacts may come in any order within a step, so the guards settle the rank: player over light,
 * light over food. SetStateMachine() has to store a zombie first, or perception does nothing.
 */
#include "game/ai/AIZombieState.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/ai/AIZombieState_Steering.h"
#include "game/core/GameSceneManager.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIZombieState) {
    type.field("audioClip", &AIZombieState::audioClip);
    type.state("_playerLayerMask", &AIZombieState::_playerLayerMask);
    type.state("_bodyPartLayer", &AIZombieState::_bodyPartLayer);
    type.state("_visualLayerMask", &AIZombieState::_visualLayerMask);
    type.state("_zombieStateMachine", &AIZombieState::_zombieStateMachine);
}

void AIZombieState::awake() {
    // Bit 0 puts the default layer into both masks, so colliders on it stop the sight ray and can
    // hide a target.
    constexpr uint32_t kDefaultLayer = 1u;
    _playerLayerMask = zz::LayerMask(zz::Layers::getMask({"Player", "AI Body Part"}).value | kDefaultLayer);
    // The mask for food. Colliders on "Visual Aggravator" stop this ray but not the one cast for
    // the player.
    _visualLayerMask =
        zz::LayerMask(zz::Layers::getMask({"Player", "AI Body Part", "Visual Aggravator"}).value | kDefaultLayer);
    _bodyPartLayer = zz::Layers::nameToLayer("AI Body Part");
    _physics = &world().system<zz::PhysicsWorld>();
}

AIZombieStateMachine* AIZombieState::zombieStateMachine() const { return _zombieStateMachine.get(); }

void AIZombieState::SetStateMachine(AIStateMachine* stateMachine) {
    // Further subclasses of the zombie are not zombies to these states.
    if (stateMachine && stateMachine->isExactly<AIZombieStateMachine>()) {
        _stateMachine = stateMachine;
        // The exact type check above is what makes this static_cast valid.
        _zombieStateMachine = static_cast<AIZombieStateMachine*>(stateMachine);
    } else {
        _stateMachine = nullptr;
        _zombieStateMachine = nullptr;
    }
}

void AIZombieState::OnEnterState() {
    AIZombieStateMachine* zombie = _zombieStateMachine.get();
    if (!zombie) return;
    if (zz::AudioSource* source = zombie->audioSource()) {
        // The source belongs to the zombie, so entering a state replaces the clip set by the state
        // before.
        source->setClip(audioClip);
        source->play();
    }
}

// --- perception ---

void AIZombieState::OnTriggerEvent(AITriggerEventType eventType, zz::Collider& other) {
    if (eventType == AITriggerEventType::Exit || !_zombieStateMachine) return;
    // A beam met after the player was seen is dropped here; one met earlier is overwritten by
    // perceivePlayer().
    const bool seesPlayer = _zombieStateMachine->VisualThreat.type() == AITargetType::Visual_Player;
    if (other.compareTag("Player")) perceivePlayer(other);
    else if (other.compareTag("Flash Light") && !seesPlayer) perceiveLight(other);
    else if (other.compareTag("AI Sound Emitter")) perceiveNoise(other);
    else if (other.compareTag("AI Food")) perceiveFood(other);
}

void AIZombieState::perceivePlayer(zz::Collider& other) {
    AIZombieStateMachine& z = *_zombieStateMachine.get();
    const zz::Vector3 position = other.transform().position();
    const float d = glm::distance(z.sensorPosition(), position);
    // Only a nearer sighting of a player replaces one.
    if (z.VisualThreat.type() == AITargetType::Visual_Player && z.VisualThreat.distance() <= d) return;
    zz::RaycastHit hit;
    if (!ColliderIsVisible(other, hit, _playerLayerMask)) return;
    z.VisualThreat.Set(AITargetType::Visual_Player, &other, position, d);
}

void AIZombieState::perceiveLight(zz::Collider& other) {
    auto* beam = dynamic_cast<zz::BoxCollider*>(&other);
    if (!beam) return;
    AIZombieStateMachine& z = *_zombieStateMachine.get();
    const zz::Vector3 position = other.transform().position();
    const float d = glm::distance(z.sensorPosition(), position);
    // World length of the beam along its local z axis: size 5 at scale 2 gives 10.
    const float length = beam->size().z * other.transform().lossyScale().z;
    // A beam of no length is never noticed (the fraction would be infinite or undefined).
    if (!(length > 0.0f)) return;
    const float f = d / length;
    // Both traits must reach the fraction: at distance 6 from a beam of length 10, f is 0.6, so
    // sight 0.8 with intelligence 0.5 misses it.
    if (f > z.sight() || f > z.intelligence()) return;
    // Distances are not compared, so among several noticed beams the last contact stays.
    z.VisualThreat.Set(AITargetType::Visual_Light, &other, position, d);
}

void AIZombieState::perceiveNoise(zz::Collider& other) {
    auto* sphere = dynamic_cast<zz::SphereCollider*>(&other);
    if (!sphere) return;
    AIZombieStateMachine& z = *_zombieStateMachine.get();
    zz::Vector3 centre;
    float radius = 0.0f;
    ConvertSphereColliderToWorldSpace(sphere, centre, radius);
    // A noise sphere of no size is never heard (0 / 0 would otherwise pass the test below).
    if (!(radius > 0.0f)) return;
    const float m = glm::distance(z.sensorPosition(), centre);
    const float g = m / radius;
    // Poor hearing shrinks the reach to radius / (2 - hearing): the full radius at 1, half of it
    // at 0. With radius 10 and hearing 0.5, a distance of 6 gives 0.9 and is heard, 7 gives 1.05
    // and is not.
    if (g + g * (1.0f - z.hearing()) > 1.0f) return;
    // The nearest noise wins; at equal distance the earlier one stays.
    if (z.AudioThreat.distance() <= m) return;
    z.AudioThreat.Set(AITargetType::Audio, &other, centre, m);
}

void AIZombieState::perceiveFood(zz::Collider& other) {
    AIZombieStateMachine& z = *_zombieStateMachine.get();
    const AITargetType seen = z.VisualThreat.type();
    if (seen == AITargetType::Visual_Player || seen == AITargetType::Visual_Light) return;
    // A noise heard earlier in the step suppresses food. One heard later leaves the food recorded,
    // but reactAsCalm() tests noise first.
    if (z.satisfaction() > 0.9f || z.AudioThreat.type() == AITargetType::Audio) return;
    const zz::Vector3 position = other.transform().position();
    const float d = glm::distance(position, z.sensorPosition());
    // Comparing distances first spares the ray for food that could not replace the current threat.
    if (z.VisualThreat.distance() <= d) return;
    zz::RaycastHit hit;
    if (!ColliderIsVisible(other, hit, _visualLayerMask)) return;
    z.VisualThreat.Set(AITargetType::Visual_Food, &other, position, d);
}

// --- line of sight ---

bool AIZombieState::ColliderIsVisible(zz::Collider& other, zz::RaycastHit& hitInfo, zz::LayerMask layerMask) {
    // Cleared first, so a failed test never leaves the caller an old hit.
    hitInfo = zz::RaycastHit{};
    AIZombieStateMachine* z = _zombieStateMachine.get();
    if (!z || !_physics) return false;
    const zz::Vector3 head = z->sensorPosition();
    const zz::Vector3 direction = other.transform().position() - head;
    const float length = glm::length(direction);
    if (!(length > 0.0f)) return false;  // no direction to look in
    // fov() spans the whole cone, so 90 admits directions up to 45 either side of the zombie's
    // forward axis.
    if (zz::math::angle(direction, z->transform().forward()) > z->fov() * 0.5f) return false;

    GameSceneManager* registry = GameSceneManager::instance();
    // The layer test comes first, so ownership is looked up only for colliders on the body part
    // layer.
    auto ownPart = [&](const zz::Collider& c, const zz::Rigidbody* body) {
        return c.gameObject().layer() == _bodyPartLayer && ownsBodyPart(c, body, registry);
    };
    zz::RaycastHit best;
    // Sight scales the ray's reach: sensor radius 20 with sight 0.5 gives 10, and a target beyond
    // that stays unseen.
    if (!_physics->raycastSkipping(head, direction / length, best, z->sensorRadius() * z->sight(), layerMask, ownPart))
        return false;
    hitInfo = best;
    // Objects are compared, not colliders, so hitting another collider on the target's own object
    // also counts.
    return &best.collider->gameObject() == &other.gameObject();
}

// The zombie's own body parts never block its view; other zombies' do.
bool AIZombieState::ownsBodyPart(const zz::Collider& part, const zz::Rigidbody* body,
                                 GameSceneManager* registry) const {
    AIZombieStateMachine* z = _zombieStateMachine.get();
    // With a registry, a part without a rigid body cannot be matched to a zombie and therefore
    // blocks the view.
    if (registry) return body && registry->GetAIStateMachine(body->instanceId()) == z;
    // Without a registry, fall back on the hierarchy: a part below this zombie is its own.
    return part.transform().isChildOf(z->transform());
}

// Tests the threats by rank and returns at the first match, setting the target before the switch
// so the next state already has it. Noise outranks food, and foodTempts is asked only when food is
// seen and no noise is heard. Without a match, `stay` is returned and the target is left as it
// was.
AIStateType AIZombieState::reactAsCalm(AIZombieStateMachine& z, AIStateType stay,
                                       bool (*foodTempts)(const AIZombieStateMachine&)) {
    using steering::switchTo;
    const AITargetType seen = z.VisualThreat.type();
    if (seen == AITargetType::Visual_Light) {
        z.SetTarget(z.VisualThreat);
        return switchTo(z, AIStateType::Alerted, "sees a light");
    }
    if (seen == AITargetType::Visual_Player) {
        z.SetTarget(z.VisualThreat);
        return switchTo(z, AIStateType::Pursuit, "sees the player");
    }
    if (z.AudioThreat.type() == AITargetType::Audio) {
        z.SetTarget(z.AudioThreat);
        return switchTo(z, AIStateType::Alerted, "hears a noise");
    }
    if (seen == AITargetType::Visual_Food && foodTempts(z)) {
        z.SetTarget(z.VisualThreat);
        return switchTo(z, AIStateType::Pursuit, "sees food");
    }
    return stay;
}

}  // namespace game
