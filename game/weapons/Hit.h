#pragma once
// A breakable object (a crate, a bottle): struck hard by another body it is replaced by its
// broken version, or simply goes when it has none.
#include "engine/core/Behaviour.h"
#include <memory>

namespace zz {
class Prefab;
}

namespace game {

class Hit : public zz::Behaviour {
    ZZ_COMPONENT(Hit, zz::Behaviour)

    // Relative speed above which a collision breaks the object, metres per second.
    static constexpr float kBreakingSpeed = 7.0f;

    std::shared_ptr<zz::Prefab> DestroyedObject;

    void DestroyIt();

protected:
    void onCollisionEnter(const zz::Collision& collision) override;
};

}  // namespace game
