#pragma once
// One bone's world pose when a lying zombie's ragdoll was frozen, the start of the blend back
// into the getting-up animation.
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace zz {
template <class T>
class RecordBuilder;
}

namespace game {

struct BodyPartSnapshot {
    zz::Handle<zz::Transform> transform;
    zz::Vector3 position{0.0f};
    zz::Quaternion rotation{1, 0, 0, 0};

    static void declareRecord(zz::RecordBuilder<BodyPartSnapshot>& r);
};

}  // namespace game
