/*
 * Rebuilds, on each refresh, a snapshot of the player and the living zombies for the bot's
 * decisions. The order inside refresh matters: the player is found first, then its body and eye
 * are read, and the zombies come last because their distances and sight rays start from that eye.
 * Parts found on the player are kept between refreshes, while the looked-at object and the zombie
 * list are dropped and filled anew. The nearest-zombie queries walk that list, so the pointers
 * they return hold only until the next refresh.
 */
#include "game/bot/BotSenses.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/core/CharacterManager.h"
#include "game/core/FPSController.h"
#include "game/core/MyUIManager.h"
#include "game/interaction/FlashlightManager.h"
#include "game/interaction/RaycastController.h"
#include "game/weapons/WeaponBase.h"
#include "game/weapons/weaponselector.h"

namespace game {

namespace {

// The half height of the player's capsule, from its middle down to the floor.
constexpr float kHalfHeight = 0.9f;
// How far above the hips a standing zombie's chest is.
constexpr float kChestAboveHips = 0.3f;
constexpr float kHeadAboveHips = 0.65f;

}  // namespace

// Also false for a player without a CharacterManager, although the snapshot has been filled by
// then.
bool BotSenses::refresh(zz::World& world) {
    _world = &world;
    // Named layers resolved once a frame, not once a ray (a few rays per zombie).
    _sightMask = zz::Layers::getMask({"Default", "AI Body Part"});
    _lookedAt = nullptr;
    _zombies.clear();
    // The handle reads null once the player is destroyed. The parts are raw pointers into that
    // player, so they must be looked up again together with it.
    if (!_player.get()) {
        _player = world.findWithTag("Player");
        if (!_player.get()) return false;
        findParts();
    }
    readPlayer(world);
    readLook(world);
    readZombies(world);
    return _character != nullptr;
}

// The player's parts come with its prefab and stay for as long as it lives: looked up once.
void BotSenses::findParts() {
    zz::GameObject& p = *_player.get();
    _character = p.getComponent<CharacterManager>();
    _mover = p.getComponent<FPSController>();
    _selector = p.getComponentInChildren<weaponselector>(true);
    _flashlight = p.getComponent<FlashlightManager>();
    _look = p.getComponentInChildren<RaycastController>(true);
}

void BotSenses::readPlayer(zz::World& world) {
    zz::GameObject& p = *_player.get();
    _weapon = _selector ? _selector->CurrentWeapon() : nullptr;
    _hud = MyUIManager::Instance();
    _body = p.transform().position();
    _feet = _body - zz::Vector3(0.0f, kHalfHeight, 0.0f);
    const zz::Camera* camera = zz::Camera::main(world);
    // Without a main camera the middle of the body stands in for the eyes, and the player's own
    // forward for the view.
    _eye = camera ? camera->transform().position() : _body;
    _forward = camera ? camera->transform().forward() : p.transform().forward();
}

void BotSenses::readLook(zz::World& world) {
    // refresh has already cleared the looked-at object, so leaving early means "nothing".
    if (!_look) return;
    // The look-and-use controller's own ray: from its parent (the head) along its forward.
    const zz::Transform* parent = _look->transform().parent();
    const zz::Vector3 origin = parent ? parent->position() : _look->transform().position();
    zz::RaycastHit hit;
    if (world.system<zz::PhysicsWorld>().raycastAsIs(origin, _look->transform().forward(), hit, _look->distance,
                                                  _look->layerMaskInteract))
        _lookedAt = hit.gameObject();
}

void BotSenses::readZombies(zz::World& world) {
    for (AIZombieStateMachine* z : world.findObjectsOfType<AIZombieStateMachine>()) {
        if (z->health() <= 0) continue;
        BotZombie seen;
        seen.machine = z;
        seen.feet = z->transform().position();
        const zz::Rigidbody* hips = z->getComponentInChildren<zz::Rigidbody>();
        const bool down = z->isRagdoll() || z->isCrawling();
        const zz::Vector3 base = hips ? hips->transform().position() : seen.feet + zz::Vector3(0.0f, 0.9f, 0.0f);
        // Sight rays may strike any object under the zombie's parent and still count as reaching
        // it; a zombie without a parent is its own group.
        const zz::Transform* group = z->transform().parent() ? z->transform().parent() : &z->transform();
        // The chest first; a body half hidden (by a door leaf, a bed) may still show its head or hips.
        const float lifts[] = {down ? 0.0f : kChestAboveHips, down ? 0.15f : kHeadAboveHips, down ? 0.3f : 0.0f};
        // Stays the aim when none of the three points is seen, so the distance below has a meaning
        // for hidden zombies too. With hips at height 1.0 a standing zombie is tried at 1.3, 1.65
        // and 1.0, one that is down at 1.0, 1.15 and 1.3.
        seen.aim = base + zz::Vector3(0.0f, lifts[0], 0.0f);
        for (float lift : lifts) {
            const zz::Vector3 point = base + zz::Vector3(0.0f, lift, 0.0f);
            if (!sees(point, group)) continue;
            seen.aim = point;
            seen.visible = true;
            break;
        }
        seen.distance = glm::distance(_eye, seen.aim);
        _zombies.push_back(seen);
    }
}

float BotSenses::health() const { return _character ? _character->Health() : 0.0f; }

float BotSenses::useDistance() const { return _look ? _look->distance : 2.0f; }

bool BotSenses::sees(const zz::Vector3& point, const zz::Transform* owner) const {
    if (!_world) return false;
    const zz::Vector3 to = point - _eye;
    const float length = glm::length(to);
    // Dividing by a length near zero would give the ray no usable direction.
    if (length < 1e-3f) return true;
    zz::RaycastHit hit;
    // The ray ends at the point, so no hit means nothing stands in between.
    if (!_world->system<zz::PhysicsWorld>().raycastAsIs(_eye, to / length, hit, length, _sightMask)) return true;
    const zz::Transform* struck = hit.transform();
    if (owner && struck && struck->isChildOf(*owner)) return true;
    if (_player.get() && struck && struck->isChildOf(_player->transform())) return true;
    // A hit just short of the point counts as the point itself: at length 5.0 a hit at 4.9 passes,
    // one at 4.8 blocks.
    return hit.distance >= length - 0.15f;
}

const BotZombie* BotSenses::nearestVisible(float range) const {
    const BotZombie* best = nullptr;
    for (const BotZombie& z : _zombies)
        if (z.visible && z.distance <= range && (!best || z.distance < best->distance)) best = &z;
    return best;
}

// Measured from feet to feet, unlike nearestVisible, which uses the distance from eyes to aim
// point. The limit shrinks with each find, starting at the range itself.
const BotZombie* BotSenses::nearestAwake(float range) const {
    const BotZombie* best = nullptr;
    float bestDistance = range;
    for (const BotZombie& z : _zombies) {
        const float d = glm::distance(z.feet, _feet);
        if (d <= bestDistance) {
            best = &z;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace game
