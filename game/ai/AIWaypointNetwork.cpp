/*
 * Binds the network's designer fields to their names; DisplayMode's range of 0 to 2 matches the
 * PathDisplayMode numbers.
 */
#include "game/ai/AIWaypointNetwork.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(AIWaypointNetwork) {
    type.field("DisplayMode", &AIWaypointNetwork::DisplayMode).range(0, 2);
    type.field("UIStart", &AIWaypointNetwork::UIStart);
    type.field("UIEnd", &AIWaypointNetwork::UIEnd);
    type.field("Waypoints", &AIWaypointNetwork::Waypoints);
}

}  // namespace game
