#pragma once
#include "engine/navigation/NavBakeSettings.h"
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace zz {

// A baked navigation mesh as plain bytes: the tile grid layout and one Detour tile blob per
// non-empty tile. This is what the disk cache stores and what a NavMesh is built from.
struct NavMeshData {
    glm::vec3 origin{0.0f};   // corner of tile (0, 0)
    float tileWidth = 0.0f;   // world size of one tile edge
    int maxTiles = 0;
    int maxPolysPerTile = 0;
    NavBakeSettings settings;
    std::vector<std::vector<uint8_t>> tiles;

    bool empty() const { return tiles.empty(); }
    size_t byteSize() const;
};

}  // namespace zz
