#pragma once
#include "engine/core/Component.h"
#include "engine/navigation/NavBakeSettings.h"

namespace zz {

// A scene's navigation bake settings, set by the level designer on one scene object. When it
// wakes up it hands them to the world's NavigationSystem, which bakes with them (or finds the
// bake in its cache). Scenes without one bake with the defaults.
class NavigationSettings : public Component {
    ZZ_COMPONENT(NavigationSettings, Component)

    NavBakeSettings settings() const;
    void setSettings(const NavBakeSettings& s);

protected:
    void awake() override;

private:
    // Defaults in one place: those of NavBakeSettings.
    float _agentRadius = NavBakeSettings{}.agentRadius;
    float _agentHeight = NavBakeSettings{}.agentHeight;
    float _maxClimb = NavBakeSettings{}.maxClimb;
    float _maxSlope = NavBakeSettings{}.maxSlope;
    float _cellSize = NavBakeSettings{}.cellSize;
    float _cellHeight = NavBakeSettings{}.cellHeight;
    int _tileSize = NavBakeSettings{}.tileSize;
};

}  // namespace zz
