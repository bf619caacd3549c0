// Navigation-mesh cache files. The input is a whole cache file; its key and checksum are made to
// fit (anyone can write a file that fits), so every input reaches the tile checks, and a mesh
// that passes them is queried the way agents do.
#include "FuzzSupport.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshCache.h"
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    constexpr size_t kKeyAt = 8 + 4;  // after the magic number and the layout version
    if (size < kKeyAt + 8 + 8) return 0;
    std::vector<uint8_t> file(data, data + size);
    uint64_t key = 0;
    std::memcpy(&key, file.data() + kKeyAt, sizeof key);
    uint64_t h = 1469598103934665603ull;  // the cache's FNV-1a 64 over all but the last 8 bytes
    for (size_t i = 0; i + 8 < file.size(); ++i) h = (h ^ file[i]) * 1099511628211ull;
    std::memcpy(file.data() + file.size() - 8, &h, sizeof h);
    const zz::NavMeshCache cache(zz::fuzz::scratch() / "navmesh");
    std::filesystem::create_directories(cache.directory());
    zz::fuzz::writeFile(cache.fileFor(key), file.data(), file.size());
    auto loaded = cache.load(key);
    if (!loaded) return 0;
    auto mesh = zz::NavMesh::create(*loaded);
    if (!mesh) return 0;
    const glm::vec3 o = loaded->origin;
    mesh->findPath(o + glm::vec3(1, 0, 1), o + glm::vec3(9, 0, 7));
    mesh->samplePosition(o + glm::vec3(2, 0, 2), 3.0f);
    mesh->findPath(o + glm::vec3(loaded->tileWidth * 1.5f, 0, 0.5f), o + glm::vec3(0.5f, 0, loaded->tileWidth * 2.5f));
    glm::vec3 nearest(0.0f);
    mesh->nearestPoly(o + glm::vec3(3, 1, 3), mesh->placementExtents(), &nearest);
    return 0;
}
