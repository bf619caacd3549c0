#pragma once
// What the bot knows about its player in one frame, read from the world (never written): the
// player's body, eyes and look, health, weapon, flashlight, what the look ray touches, and the
// living zombies that are awake, each with whether the eyes see it.
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include <vector>

namespace zz {
class GameObject;
class Transform;
class World;
}  // namespace zz

namespace game {

class AIZombieStateMachine;
class CharacterManager;
class FPSController;
class FlashlightManager;
class MyUIManager;
class RaycastController;
class WeaponBase;
class weaponselector;

struct BotZombie {
    AIZombieStateMachine* machine = nullptr;
    zz::Vector3 aim{0.0f};   // where a shot should go
    zz::Vector3 feet{0.0f};
    float distance = 0.0f;   // from the eyes to the aim point
    bool visible = false;    // a shot from the eyes would reach it
};

class BotSenses {
public:
    // False when the scene has no player to drive.
    bool refresh(zz::World& world);

    zz::GameObject* player() const { return _player.get(); }
    CharacterManager* character() const { return _character; }
    FPSController* mover() const { return _mover; }
    weaponselector* selector() const { return _selector; }
    WeaponBase* weapon() const { return _weapon; }
    FlashlightManager* flashlight() const { return _flashlight; }
    RaycastController* look() const { return _look; }
    MyUIManager* hud() const { return _hud; }

    zz::Vector3 body() const { return _body; }  // the capsule's middle
    zz::Vector3 feet() const { return _feet; }
    zz::Vector3 eye() const { return _eye; }
    zz::Vector3 forward() const { return _forward; }  // the camera's view
    float health() const;
    // The reach of the look-and-use ray.
    float useDistance() const;

    // What the look ray strikes now (the player's use button acts on it), null for nothing.
    zz::GameObject* lookedAt() const { return _lookedAt; }
    // Whether a straight line from the eyes reaches `point` with nothing solid in between but
    // the objects under `owner`.
    bool sees(const zz::Vector3& point, const zz::Transform* owner) const;

    const std::vector<BotZombie>& zombies() const { return _zombies; }
    // The nearest zombie the eyes see within `range`, or null.
    const BotZombie* nearestVisible(float range) const;
    // The nearest living awake zombie within `range` of the feet, seen or not.
    const BotZombie* nearestAwake(float range) const;

private:
    void findParts();
    void readPlayer(zz::World& world);
    void readLook(zz::World& world);
    void readZombies(zz::World& world);

    zz::World* _world = nullptr;
    zz::LayerMask _sightMask;
    zz::Handle<zz::GameObject> _player;
    CharacterManager* _character = nullptr;
    FPSController* _mover = nullptr;
    weaponselector* _selector = nullptr;
    WeaponBase* _weapon = nullptr;
    FlashlightManager* _flashlight = nullptr;
    RaycastController* _look = nullptr;
    MyUIManager* _hud = nullptr;
    zz::Vector3 _body{0.0f}, _feet{0.0f}, _eye{0.0f}, _forward{0, 0, 1};
    zz::GameObject* _lookedAt = nullptr;
    std::vector<BotZombie> _zombies;
};

}  // namespace game
