#pragma once
// The root of a short-lived effect that a pool reuses (an impact, a spent case): each time
// its object is switched on it fires `burst` particles from every particle system below it,
// and `lifetime` seconds later it switches its object off again, which hands it back to its
// pool. It can ride on the object it was left on, moving as that object moves and going when
// it goes; it follows the object's position and turn but not its scale, so a mark stays a
// flat disc on a wall however the wall's box was stretched.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace zz {
class Transform;
}

namespace game {

class PooledEffect : public zz::Behaviour {
    ZZ_COMPONENT(PooledEffect, zz::Behaviour)

    float lifetime = 5.0f;
    int burst = 0;

    float age() const { return _age; }
    // Keeps the effect where it is now on `carrier` (null: free in the world).
    void follow(zz::Transform* carrier);
    zz::Transform* carrier() const { return _carrier.get(); }

protected:
    void onEnable() override;
    void update() override;
    void lateUpdate() override;

private:
    float _age = 0.0f;
    zz::Handle<zz::Transform> _carrier;
    bool _following = false;
    zz::Vector3 _offset{0.0f};
    zz::Quaternion _turn = zz::math::identity();
};

}  // namespace game
