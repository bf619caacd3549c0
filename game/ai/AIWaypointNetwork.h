#pragma once
// A scene object holding the waypoints zombies patrol, in patrol order. There is no graph:
// the navigation agent finds the way from one waypoint to the next. Slots may be empty.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include <vector>

namespace game {

// How an editing tool draws the network; the game ignores it.
enum class PathDisplayMode : int32_t { None = 0, Connections = 1, Paths = 2 };

class AIWaypointNetwork : public zz::Component {
    ZZ_COMPONENT(AIWaypointNetwork, zz::Component)

    PathDisplayMode DisplayMode = PathDisplayMode::Connections;
    int UIStart = 0;  // first and last waypoint of the path an editing tool draws
    int UIEnd = 0;
    std::vector<zz::Handle<zz::Transform>> Waypoints;
};

}  // namespace game
