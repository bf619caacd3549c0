/*
 * Keeps the bake settings as separate fields with declared ranges and converts them to and from
 * NavBakeSettings. They reach the NavigationSystem through awake() or, after that, setSettings();
 * a change there only marks the mesh stale, and the bake runs at the next frame or use.
 */
#include "engine/navigation/NavigationSettings.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"

namespace zz {

ZZ_DEFINE_COMPONENT(NavigationSettings) {
    using S = NavigationSettings;
    type.field("agentRadius", &S::_agentRadius).range(0.0f, 50.0f);
    type.field("agentHeight", &S::_agentHeight).range(0.05f, 100.0f);
    type.field("maxClimb", &S::_maxClimb).range(0.0f, 50.0f);
    type.field("maxSlope", &S::_maxSlope).range(0.0f, 90.0f);
    type.field("cellSize", &S::_cellSize).range(0.01f, 10.0f);
    type.field("cellHeight", &S::_cellHeight).range(0.01f, 10.0f);
    type.field("tileSize", &S::_tileSize).range(16.0f, 1024.0f);
}

NavBakeSettings NavigationSettings::settings() const {
    // A setting added to NavBakeSettings must be copied here too, or the bake keeps its default.
    NavBakeSettings s;
    s.agentRadius = _agentRadius;
    s.agentHeight = _agentHeight;
    s.maxClimb = _maxClimb;
    s.maxSlope = _maxSlope;
    s.cellSize = _cellSize;
    s.cellHeight = _cellHeight;
    s.tileSize = _tileSize;
    return s;
}

void NavigationSettings::setSettings(const NavBakeSettings& s) {
    _agentRadius = s.agentRadius;
    _agentHeight = s.agentHeight;
    _maxClimb = s.maxClimb;
    _maxSlope = s.maxSlope;
    _cellSize = s.cellSize;
    _cellHeight = s.cellHeight;
    _tileSize = s.tileSize;
    // Before awake() the values are only stored; awake() then hands them over.
    if (awoken()) world().system<NavigationSystem>().setBakeSettings(settings());
}

void NavigationSettings::awake() { world().system<NavigationSystem>().setBakeSettings(settings()); }

}  // namespace zz
