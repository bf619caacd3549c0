/*
 * Pushes gravity and ignored layer pairs into the world's physics on waking. apply() logs each
 * pair's earlier flag in _changed, and onDestroy() replays that log backwards before putting back
 * the saved gravity.
 */
#include "engine/physics/PhysicsSettings.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace zz {

void LayerIgnore::declareRecord(RecordBuilder<LayerIgnore>& r) {
    r.field("layers", &LayerIgnore::layers);
    r.field("ignores", &LayerIgnore::ignores);
}

ZZ_DEFINE_COMPONENT(PhysicsSettings) {
    type.field("gravity", &PhysicsSettings::_gravity);
    type.field("ignoreLayerCollisions", &PhysicsSettings::_ignoreLayerCollisions);
}

void PhysicsSettings::awake() { apply(); }

void PhysicsSettings::apply() {
    PhysicsWorld& physics = world().system<PhysicsWorld>();
    if (_changed.empty()) _gravityBefore = physics.gravity();
    physics.setGravity(_gravity);
    for (const LayerIgnore& rule : _ignoreLayerCollisions)
        for (int a = 0; a < Layers::kCount; ++a) {
            if (!rule.layers.contains(a)) continue;
            for (int b = 0; b < Layers::kCount; ++b) {
                if (!rule.ignores.contains(b)) continue;
                // The old flag must be read before the next call overwrites it. A pair named twice
                // logs false, then true; the reverse replay ends on false.
                _changed.push_back({a, b, physics.getIgnoreLayerCollision(a, b)});
                // Each call takes all colliders and bodies out of Bullet and marks them dirty;
                // they re-enter at the next structure refresh.
                physics.ignoreLayerCollision(a, b, true);
            }
        }
}

void PhysicsSettings::onDestroy() {
    PhysicsWorld* physics = world().findSystem<PhysicsWorld>();
    if (!physics) return;
    // Undone in reverse, so a pair named twice gets back what it had before the first.
    for (auto it = _changed.rbegin(); it != _changed.rend(); ++it) physics->ignoreLayerCollision(it->a, it->b, it->before);
    physics->setGravity(_gravityBefore);
    // With the log empty, a later apply() would save the gravity afresh.
    _changed.clear();
}

}  // namespace zz
