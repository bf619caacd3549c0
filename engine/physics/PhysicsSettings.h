#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include <vector>

namespace zz {

template <class T>
class RecordBuilder;

// Layers that never meet: every layer of `layers` ignores every layer of `ignores`.
struct LayerIgnore {
    LayerMask layers;
    LayerMask ignores;
    static void declareRecord(RecordBuilder<LayerIgnore>& r);
};

// The scene's physics settings, as a component on any scene object: gravity and the pairs of
// layers that never collide, touch or trigger each other. Keeping pairs that nothing needs
// (a zombie's sensor and the ragdoll bones of its neighbours) out of the world saves most of a
// crowd's physics step. Applied when it wakes and undone when it is destroyed with its scene.
class PhysicsSettings final : public Behaviour {
    ZZ_COMPONENT(PhysicsSettings, Behaviour)

    Vector3 gravity() const { return _gravity; }
    const std::vector<LayerIgnore>& ignoreLayerCollisions() const { return _ignoreLayerCollisions; }
    // Writes the settings into the world's physics now.
    void apply();

protected:
    void awake() override;
    void onDestroy() override;

private:
    struct Changed {
        int a, b;
        bool before;
    };
    std::vector<Changed> _changed;
    Vector3 _gravityBefore{0.0f};
    Vector3 _gravity{0.0f, -9.81f, 0.0f};
    std::vector<LayerIgnore> _ignoreLayerCollisions;
};

}  // namespace zz
