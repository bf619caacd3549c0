#pragma once
// Detour trusts a tile's bytes: it checks the magic number and version, then follows every count,
// offset and index in it. Tiles read back from the disk cache may be damaged or crafted, so each
// one is checked here against its size before Detour sees it.
#include <cstddef>
#include <string>

namespace zz {

class NavTileValidator {
public:
    // Empty when the tile of `size` bytes at `data` (4-byte aligned) is safe to hand to Detour in
    // a mesh of at most `maxPolys` polygons per tile; otherwise what is wrong with it.
    static std::string problem(const unsigned char* data, size_t size, int maxPolys);
};

}  // namespace zz
