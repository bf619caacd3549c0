#pragma once
// What the player's side needs of a zombie: its one damage entry point. The zombies' state
// machine implements it, so the player's code reaches a struck zombie through the scene
// registry without knowing the AI.
namespace zz {
class Component;
class Rigidbody;
}  // namespace zz

#include "engine/core/Math.h"

namespace game {

class AIDamageable {
public:
    // `position` the world hit point, `force` the push, `damage` health points, `bodyPart` the
    // struck rigid body, `characterManager` the attacker's CharacterManager, `hitDirection` 0
    // to take the side from geometry, -1 or 1 to force it.
    virtual void TakeDamage(const zz::Vector3& position, const zz::Vector3& force, int damage,
                            zz::Rigidbody* bodyPart, zz::Component* characterManager, int hitDirection) = 0;

protected:
    ~AIDamageable() = default;
};

}  // namespace game
