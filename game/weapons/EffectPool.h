#pragma once
// A fixed number of copies of one effect template (an impact mark, a spent case), made on
// demand and reused: a finished copy (its object switched off) is taken first, then a new one
// while the pool is below its capacity, and at capacity the oldest copy is moved to the new
// place. So the number of marks and cases in a level is capped however long the shooting
// lasts, and a shot creates no objects once the pool is full.
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include <deque>
#include <memory>

namespace zz {
class GameObject;
class Prefab;
class Transform;
class World;
}  // namespace zz

namespace game {

class EffectPool {
public:
    EffectPool() = default;
    EffectPool(std::shared_ptr<zz::Prefab> effect, int capacity) : _effect(std::move(effect)), _capacity(capacity) {}

    const std::shared_ptr<zz::Prefab>& effect() const { return _effect; }
    int capacity() const { return _capacity; }
    // Copies that still exist (a copy attached to a destroyed object goes with it).
    int size();
    // Copies shown now.
    int activeCount();

    // Shows a copy at that pose, riding on `carrier` (see PooledEffect) or free in the world.
    // Null without a template or with a capacity below 1.
    zz::GameObject* spawn(zz::World& world, const zz::Vector3& position, const zz::Quaternion& rotation,
                          zz::Transform* carrier = nullptr);

private:
    void prune();
    zz::GameObject* take(zz::World& world);

    std::shared_ptr<zz::Prefab> _effect;
    int _capacity = 0;
    std::deque<zz::Handle<zz::GameObject>> _copies;  // least recently shown first
};

}  // namespace game
