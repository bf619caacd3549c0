#pragma once
#include "engine/navigation/NavBuildInput.h"
#include "engine/navigation/NavMeshData.h"
#include <functional>
#include <string>

namespace zz {

// Progress of a bake in 0..1; called from the baking thread (the main thread) between tiles.
using NavBakeProgress = std::function<void(float fraction)>;

struct NavBakeResult {
    NavMeshData data;
    bool ok = false;
    std::string error;  // why the bake failed, when it did
    int polygonCount = 0;
};

// Bakes a tiled Detour navigation mesh from world-space triangles with Recast.
NavBakeResult bakeNavMesh(const NavBuildInput& input, const NavBakeSettings& settings,
                          const NavBakeProgress& progress = {});

}  // namespace zz
