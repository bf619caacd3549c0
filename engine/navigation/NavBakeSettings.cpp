/*
 * Clamps a copy of the settings field by field and leaves the original untouched, so a caller must
 * use the returned value.
 */
#include "engine/navigation/NavBakeSettings.h"
#include <algorithm>

namespace zz {

NavBakeSettings NavBakeSettings::sanitized() const {
    NavBakeSettings s = *this;
    s.cellSize = std::max(s.cellSize, 0.01f);
    s.cellHeight = std::max(s.cellHeight, 0.01f);
    s.agentRadius = std::max(s.agentRadius, 0.0f);
    // Reads the cellHeight already clamped above: at 0.1 the agent is at least 0.3 m tall, and at
    // 0 it is at least 0.03 m.
    s.agentHeight = std::max(s.agentHeight, s.cellHeight * 3.0f);
    s.maxClimb = std::max(s.maxClimb, 0.0f);
    s.maxSlope = std::clamp(s.maxSlope, 0.0f, 90.0f);
    s.tileSize = std::clamp(s.tileSize, 16, 1024);
    s.minRegionSize = std::max(s.minRegionSize, 0.0f);
    s.mergeRegionSize = std::max(s.mergeRegionSize, 0.0f);
    s.maxEdgeLength = std::max(s.maxEdgeLength, 0.0f);
    s.maxEdgeError = std::max(s.maxEdgeError, 0.1f);
    s.detailSampleDistance = std::max(s.detailSampleDistance, 0.0f);
    s.detailSampleMaxError = std::max(s.detailSampleMaxError, 0.0f);
    return s;
}

}  // namespace zz
