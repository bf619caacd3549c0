/*
 * Places the obstacle's local box in the world as a doorway, and on enable or disable only marks
 * the doorways stale, so several switches before a refresh cost one.
 */
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"

namespace zz {

ZZ_DEFINE_COMPONENT(NavMeshObstacle) {
    type.field("center", &NavMeshObstacle::_center);
    type.field("size", &NavMeshObstacle::_size);
}

NavBuildInput::Doorway NavMeshObstacle::doorway() const {
    const Transform& t = transform();
    NavBuildInput::Doorway d;
    d.center = t.transformPoint(_center);
    // A mirrored object still gets positive extents: size 1 at scale -2 gives 1.
    d.halfExtents = glm::abs(_size * t.lossyScale()) * 0.5f;
    d.rotation = t.rotation();
    return d;
}

void NavMeshObstacle::onEnable() { world().system<NavigationSystem>().obstacleChanged(); }

void NavMeshObstacle::onDisable() {
    if (auto* nav = world().findSystem<NavigationSystem>()) nav->obstacleChanged();
}

}  // namespace zz
