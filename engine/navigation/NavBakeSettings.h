#pragma once
#include <cstdint>

namespace zz {

// How a scene's navigation mesh is baked. Set per scene; every field takes part in the
// cache key, so changing any of them rebakes.
struct NavBakeSettings {
    float agentRadius = 0.5f;   // [Limit: > 0] [Units: m] clearance kept from walls and props
    float agentHeight = 2.0f;   // [Limit: > 0] [Units: m] minimum headroom
    float maxClimb = 0.4f;      // [Limit: >= 0] [Units: m] highest step an agent walks up
    float maxSlope = 45.0f;     // [Limit: 0..90] [Units: degrees] steepest walkable surface
    float cellSize = 0.2f;      // [Limit: > 0] [Units: m] horizontal voxel size
    float cellHeight = 0.1f;    // [Limit: > 0] [Units: m] vertical voxel size
    int tileSize = 128;         // [Limit: 16..1024] [Units: cells] edge of one navmesh tile
    float minRegionSize = 2.0f; // [Units: m] smaller isolated patches are dropped (width of a square)
    float mergeRegionSize = 4.0f;  // [Units: m] patches smaller than this merge into neighbours
    float maxEdgeLength = 12.0f;   // [Units: m] long outline edges are split
    float maxEdgeError = 1.3f;     // [Units: cells] outline simplification tolerance
    float detailSampleDistance = 6.0f;  // [Units: cells] 0 turns the height detail off
    float detailSampleMaxError = 1.0f;  // [Units: cell heights]

    // Clamps values outside their limits so that a bad scene value cannot crash the baker.
    NavBakeSettings sanitized() const;
    bool operator==(const NavBakeSettings&) const = default;
};

}  // namespace zz
