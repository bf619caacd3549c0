#pragma once
// One ragdoll bone's world pose when a lying zombie's ragdoll was frozen, the start of the blend
// back into the getting-up animation; and, for a bone the animator does not pose, the local pose
// it had when the zombie started, where the blend takes it back to.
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
    zz::Vector3 restLocalPosition{0.0f};
    zz::Quaternion restLocalRotation{1, 0, 0, 0};
    bool posed = true;  // written by the animator every pass

    static void declareRecord(zz::RecordBuilder<BodyPartSnapshot>& r);
};

}  // namespace game
