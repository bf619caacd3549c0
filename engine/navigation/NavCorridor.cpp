#include "engine/navigation/NavCorridor.h"
#include "engine/navigation/NavMesh.h"
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace zz {

namespace {

// Detour's corridor searches this many polygons per step and casts shortcuts this long.
constexpr int kMaxVisited = 16;
constexpr int kMaxShortcut = 32;

// Path versions are unique over every corridor, so an equal one names the same polygons.
uint64_t nextPathVersion() {
    static std::atomic<uint64_t> version{0};
    return version.fetch_add(1, std::memory_order_relaxed) + 1;
}

static_assert(DT_VERTS_PER_POLYGON == 6, "a polygon keeps six corners");

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Whether every point the height query reads on polygon poly lies at the same height; height
// gets it. Detour interpolates between such points (the triangle under the point, or the
// nearest edge when it finds none), and y + 0 * t is y for every y but -0.
bool levelSurface(const dtMeshTile& tile, const dtPoly& poly, float* height) {
    const dtPolyDetail& detail = tile.detailMeshes[&poly - tile.polys];
    if (detail.triCount == 0) return false;
    const float y = tile.verts[poly.verts[0] * 3 + 1];
    if (y == 0.0f && std::signbit(y)) return false;
    for (int j = 0; j < detail.triCount; ++j) {
        const unsigned char* t = &tile.detailTris[(detail.triBase + j) * 4];
        for (int k = 0; k < 3; ++k) {
            const float* v = t[k] < poly.vertCount ? &tile.verts[poly.verts[t[k]] * 3]
                                                   : &tile.detailVerts[(detail.vertBase + t[k] - poly.vertCount) * 3];
            if (!sameBits(v[1], y)) return false;
        }
    }
    *height = y;
    return true;
}

}  // namespace

NavCorridor::NavCorridor() : _pathVersion(nextPathVersion()), _path(std::make_unique<uint32_t[]>(kMaxPath)) {}

void NavCorridor::setCount(int count) {
    _count = count;
    _firstRecurs = -1;
    _insideFirstOn = 0;
    _pathVersion = nextPathVersion();
}

void NavCorridor::reset(uint32_t ref, const float* pos) {
    _insideFirstOn = 0;
    dtVcopy(_pos, pos);
    dtVcopy(_target, pos);
    _path[0] = ref;
    setCount(1);
}

void NavCorridor::setCorridor(const float* target, const uint32_t* path, int count) {
    if (count <= 0 || count > kMaxPath) return;
    dtVcopy(_target, target);
    std::memmove(_path.get(), path, sizeof(uint32_t) * size_t(count));
    setCount(count);
}

bool NavCorridor::lookUpFirstPolygon(const NavMesh& mesh) {
    const uint32_t ref = _path[0];
    if (_first.meshSerial == mesh.serial() && _first.ref == ref) return true;
    _first.meshSerial = 0;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.detourMesh()->getTileAndPolyByRef(ref, &tile, &poly))) return false;
    if (poly->getType() != DT_POLYTYPE_GROUND) return false;
    _first.vertCount = poly->vertCount;
    for (int i = 0; i < poly->vertCount; ++i) dtVcopy(&_first.verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    _first.level = levelSurface(*tile, *poly, &_first.levelHeight);
    _first.ref = ref;
    _first.meshSerial = mesh.serial();
    return true;
}

// Detour's surface search starts by asking whether the target lies inside the start polygon
// (its corners, the same point-in-polygon test) and, when it does, answers with the target
// and a visit of that polygon alone. Merging that visit keeps the corridor as it is unless
// the polygon comes again further along, which the full merge then handles. The height query
// afterwards tests the same point against the same polygon before it looks for the height.
bool NavCorridor::moveWithinFirstPolygon(const float* npos, const NavMesh& mesh) {
    if (!lookUpFirstPolygon(mesh)) return false;
    if (!dtVisfinite(_pos) || !dtVisfinite(npos)) return false;
    if (!dtPointInPolygon(npos, _first.verts, _first.vertCount)) return false;
    const uint32_t ref = _path[0];
    if (_firstRecurs < 0) _firstRecurs = std::find(_path.get() + 1, _path.get() + _count, ref) != _path.get() + _count;
    if (_firstRecurs) setCount(dtMergeCorridorStartMoved(_path.get(), _count, kMaxPath, &ref, 1));
    float h = _pos[1];
    if (_first.level)
        h = _first.levelHeight;
    else
        mesh.query()->getPolyHeight(_path[0], npos, &h);
    _pos[0] = npos[0];
    _pos[1] = h;
    _pos[2] = npos[2];
    _insideFirstOn = mesh.serial();
    return true;
}

bool NavCorridor::movePosition(const float* npos, const NavMesh& mesh) {
    if (_count <= 0) return false;
    if (moveWithinFirstPolygon(npos, mesh)) return true;
    const dtNavMeshQuery& query = *mesh.query();
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    const dtStatus status =
        query.moveAlongSurface(_path[0], _pos, npos, mesh.filter(), result, visited, &nvisited, kMaxVisited);
    if (!dtStatusSucceed(status)) return false;
    _insideFirstOn = 0;
    setCount(dtMergeCorridorStartMoved(_path.get(), _count, kMaxPath, visited, nvisited));
    // Kept on top of the surface; where the height is unknown it stays as it was.
    float h = _pos[1];
    query.getPolyHeight(_path[0], result, &h);
    result[1] = h;
    dtVcopy(_pos, result);
    return true;
}

void NavCorridor::optimizePathVisibility(const float* next, float range, const NavMesh& mesh) {
    if (_count <= 0) return;
    float goal[3];
    dtVcopy(goal, next);
    float dist = dtVdist2D(_pos, goal);
    if (dist < 0.01f) return;
    // A little past the corner, which opens up fields split into tiles.
    dist = dtMin(dist + 0.01f, range);
    float delta[3];
    dtVsub(delta, goal, _pos);
    dtVmad(goal, _pos, delta, range / dist);
    dtPolyRef res[kMaxShortcut];
    float t = 0.0f, normal[3];
    int nres = 0;
    mesh.query()->raycast(_path[0], _pos, goal, mesh.filter(), &t, normal, res, &nres, kMaxShortcut);
    if (nres > 1 && t > 0.99f) setCount(dtMergeCorridorStartShortcut(_path.get(), _count, kMaxPath, res, nres));
}

}  // namespace zz
