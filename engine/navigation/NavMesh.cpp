#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavTileValidator.h"
#include <glm/gtc/quaternion.hpp>
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zz {

namespace {

uint64_t nextSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

// Collects the polygons in a box and keeps the one whose surface point is truly nearest,
// unlike findNearestPoly, which favours polygons right under the point.
class NearestQuery : public dtPolyQuery {
public:
    NearestQuery(const dtNavMeshQuery& q, const float* center) : _q(q), _center(center) {}
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            if (dtStatusFailed(_q.closestPointOnPoly(refs[i], _center, closest, nullptr))) continue;
            const float d = dtVdistSqr(_center, closest);
            if (d < best) {
                best = d;
                bestRef = refs[i];
                dtVcopy(bestPoint, closest);
            }
        }
    }
    float best = std::numeric_limits<float>::max();
    dtPolyRef bestRef = 0;
    float bestPoint[3] = {0, 0, 0};

private:
    const dtNavMeshQuery& _q;
    const float* _center;
};

}  // namespace

float NavPath::length() const {
    float len = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) len += glm::distance(corners[i - 1], corners[i]);
    return len;
}

NavMesh::NavMesh() : _filter(std::make_unique<dtQueryFilter>()) {
    _filter->setIncludeFlags(0xffff);
    _filter->setExcludeFlags(kClosedFlag);
}

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(_query);
    dtFreeNavMesh(_mesh);
}

namespace {

// The box a point is snapped to the mesh within, from the bake's agent and cell sizes.
glm::vec3 placementExtentsOf(const NavBakeSettings& s) {
    const float h = std::max(s.agentRadius * 2.0f, s.cellSize * 4.0f);
    return glm::vec3(h, std::max(s.agentHeight, s.maxClimb * 2.0f), h);
}

// The world a level lives in: an origin, tile size or agent beyond it cannot come from a bake,
// and Detour's distance sums there overflow into numbers that are no numbers.
constexpr float kWorldLimit = 1.0e6f;

bool settingsABakeUses(const NavBakeSettings& s) {
    bool sane = true;
    for (float v : {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope, s.cellSize, s.cellHeight, s.minRegionSize,
                    s.mergeRegionSize, s.maxEdgeLength, s.maxEdgeError, s.detailSampleDistance, s.detailSampleMaxError})
        sane = sane && std::isfinite(v) && std::fabs(v) <= kWorldLimit;
    // The baker bakes with the clamped settings and writes those.
    return sane && s == s.sanitized();
}

// Why the layout of data cannot be a bake's, or null. A layout that passes keeps every query
// bounded: Detour walks each tile cell a query box touches, so the cells of a box must be few.
const char* layoutProblem(const NavMeshData& data) {
    if (data.maxTiles <= 0 || data.maxPolysPerTile <= 0 || !(data.tileWidth > 0.0f) || !std::isfinite(data.tileWidth) ||
        !std::isfinite(data.origin.x) || !std::isfinite(data.origin.y) || !std::isfinite(data.origin.z))
        return "navmesh data has no tile layout";
    // No bake makes tiles narrower than 16 cells of 1 cm; far narrower ones make every query
    // walk millions of empty tile cells.
    constexpr float kNarrowestTile = 0.1f;
    if (data.tileWidth > kWorldLimit || data.tileWidth < kNarrowestTile || std::fabs(data.origin.x) > kWorldLimit ||
        std::fabs(data.origin.y) > kWorldLimit || std::fabs(data.origin.z) > kWorldLimit)
        return "navmesh tile layout outside the world";
    if (!settingsABakeUses(data.settings)) return "navmesh bake settings that no bake uses";
    // The baker's tiles are tileSize cells wide.
    const float bakedWidth = float(data.settings.tileSize) * data.settings.cellSize;
    if (!(std::fabs(data.tileWidth - bakedWidth) <= 1e-4f * bakedWidth))
        return "navmesh tile width that its bake settings do not make";
    // A placement box (an agent's few radii) that spans more tiles than this is no level's:
    // a crafted agent radius of millions of metres made one query walk 10^11 tile cells.
    constexpr float kMostTilesPerPlacement = 64.0f;
    if (!(placementExtentsOf(data.settings).x <= kMostTilesPerPlacement * data.tileWidth))
        return "navmesh agent far wider than its tiles";
    // The baker's own limit of 2^14 tiles; Detour allocates every tile slot up front.
    constexpr int kMostTiles = 1 << 14;
    if (data.maxTiles > kMostTiles) return "navmesh layout has more tiles than a bake makes";
    // Tile and polygon numbers share a 32-bit polygon reference with a salt of at least 10 bits.
    if (data.maxPolysPerTile > (1 << 22) ||
        dtIlog2(dtNextPow2(unsigned(data.maxTiles))) + dtIlog2(dtNextPow2(unsigned(data.maxPolysPerTile))) > 22)
        return "navmesh layout has more tiles or polygons than a reference can hold";
    if (data.tiles.size() > static_cast<size_t>(data.maxTiles)) return "navmesh data has more tiles than its layout";
    return nullptr;
}

// A baked tile sits in its own cell of the grid: at its coordinates from the origin, one tile
// wide, on layer 0. Tiles elsewhere are no bake's.
bool inItsCell(const dtMeshHeader& h, const NavMeshData& data) {
    if (h.layer != 0 || std::abs(h.x) > (1 << 14) || std::abs(h.y) > (1 << 14)) return false;
    const float tw = data.tileWidth, slack = 0.01f * tw + 0.01f;
    const float x0 = data.origin.x + float(h.x) * tw, z0 = data.origin.z + float(h.y) * tw;
    return std::fabs(h.bmin[0] - x0) <= slack && std::fabs(h.bmin[2] - z0) <= slack &&
           std::fabs(h.bmax[0] - (x0 + tw)) <= slack && std::fabs(h.bmax[2] - (z0 + tw)) <= slack;
}

}  // namespace

std::unique_ptr<NavMesh> NavMesh::create(const NavMeshData& data, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::unique_ptr<NavMesh>();
    };
    if (const char* why = layoutProblem(data)) return fail(why);
    std::unique_ptr<NavMesh> nav(new NavMesh());
    nav->_settings = data.settings;
    nav->_serial = nextSerial();
    nav->_mesh = dtAllocNavMesh();
    nav->_query = dtAllocNavMeshQuery();
    if (!nav->_mesh || !nav->_query) return fail("out of memory");
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    params.orig[0] = data.origin.x;
    params.orig[1] = data.origin.y;
    params.orig[2] = data.origin.z;
    params.tileWidth = data.tileWidth;
    params.tileHeight = data.tileWidth;
    params.maxTiles = data.maxTiles;
    params.maxPolys = data.maxPolysPerTile;
    if (dtStatusFailed(nav->_mesh->init(&params))) return fail("navmesh layout rejected by Detour");
    for (const auto& tile : data.tiles) {
        if (tile.size() < sizeof(dtMeshHeader)) return fail("navmesh tile is truncated");
        if (tile.size() > static_cast<size_t>(INT32_MAX)) return fail("navmesh tile is too large");
        // The mesh keeps and frees its own copy, so the baked bytes stay reusable.
        auto* copy = static_cast<unsigned char*>(dtAlloc((int)tile.size(), DT_ALLOC_PERM));
        if (!copy) return fail("out of memory");
        std::memcpy(copy, tile.data(), tile.size());
        const auto* header = reinterpret_cast<const dtMeshHeader*>(copy);
        std::string why = NavTileValidator::problem(copy, tile.size(), data.maxPolysPerTile);
        if (why.empty() && !inItsCell(*header, data)) why = "a tile outside its place in the grid";
        if (!why.empty()) {
            dtFree(copy);
            if (error) *error = "navmesh tile refused: " + why;
            return nullptr;
        }
        if (dtStatusFailed(nav->_mesh->addTile(copy, (int)tile.size(), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(copy);
            return fail("navmesh tile rejected by Detour");
        }
        nav->_polygonCount += header->polyCount;
        nav->_byteSize += tile.size();
    }
    if (dtStatusFailed(nav->_query->init(nav->_mesh, 4096))) return fail("navmesh query init failed");
    return nav;
}

glm::vec3 NavMesh::placementExtents() const { return placementExtentsOf(_settings); }

uint32_t NavMesh::nearestPoly(const glm::vec3& point, const glm::vec3& extents,
                              glm::vec3* nearest) const {
    dtPolyRef ref = 0;
    float pt[3] = {point.x, point.y, point.z};
    if (dtStatusFailed(_query->findNearestPoly(&point.x, &extents.x, _filter.get(), &ref, pt)) || !ref)
        return 0;
    if (nearest) *nearest = glm::vec3(pt[0], pt[1], pt[2]);
    return ref;
}

std::optional<NavSampleHit> NavMesh::samplePosition(const glm::vec3& point, float maxDistance) const {
    if (!(maxDistance >= 0.0f)) return std::nullopt;
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    NearestQuery nearest(*_query, &point.x);
    _query->queryPolygons(&point.x, extents, _filter.get(), &nearest);
    if (!nearest.bestRef) return std::nullopt;
    const float d = std::sqrt(nearest.best);
    if (d > maxDistance) return std::nullopt;
    NavSampleHit hit;
    hit.position = glm::vec3(nearest.bestPoint[0], nearest.bestPoint[1], nearest.bestPoint[2]);
    hit.distance = d;
    return hit;
}

NavPath NavMesh::findPath(const glm::vec3& from, const glm::vec3& to) const {
    NavPath path;
    glm::vec3 start, end;
    const glm::vec3 ext = placementExtents();
    const dtPolyRef startRef = nearestPoly(from, ext, &start);
    const dtPolyRef endRef = nearestPoly(to, ext, &end);
    if (!startRef || !endRef) return path;
    dtPolyRef polys[kMaxPathPolys];
    int n = 0;
    const dtStatus st = _query->findPath(startRef, endRef, &start.x, &end.x, _filter.get(), polys, &n,
                                         kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return path;
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    if (partial) _query->closestPointOnPoly(polys[n - 1], &to.x, &end.x, nullptr);
    float corners[kMaxPathPolys * 3];
    int nc = 0;
    if (dtStatusFailed(_query->findStraightPath(&start.x, &end.x, polys, n, corners, nullptr, nullptr,
                                                &nc, kMaxPathPolys)))
        return path;
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    path.corners.reserve(nc);
    for (int i = 0; i < nc; ++i)
        path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    return path;
}

namespace {

bool insideDoorway(const NavBuildInput::Doorway& d, const glm::vec3& p) {
    const glm::vec3 local = glm::inverse(d.rotation) * (p - d.center);
    // A little height above the box: Detour's surface sits about a cell above the floor.
    const glm::vec3 half = d.halfExtents + glm::vec3(0.0f, 0.5f, 0.0f);
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

glm::vec3 polyCentre(const dtMeshTile& tile, const dtPoly& poly) {
    glm::vec3 c(0.0f);
    for (int v = 0; v < poly.vertCount; ++v) {
        const float* p = &tile.verts[poly.verts[v] * 3];
        c += glm::vec3(p[0], p[1], p[2]);
    }
    return poly.vertCount > 0 ? c / float(poly.vertCount) : c;
}

}  // namespace

void NavMesh::setClosedDoorways(const std::vector<NavBuildInput::Doorway>& closed) {
    bool changed = false;
    int count = 0;
    const dtNavMesh& mesh = *_mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getArea() != kDoorwayArea || poly.getType() != DT_POLYTYPE_GROUND) continue;
            const glm::vec3 centre = polyCentre(*tile, poly);
            const bool shut = std::any_of(closed.begin(), closed.end(),
                                          [&](const NavBuildInput::Doorway& d) { return insideDoorway(d, centre); });
            const unsigned short flags = shut ? (kWalkFlag | kClosedFlag) : kWalkFlag;
            count += shut ? 1 : 0;
            if (poly.flags == flags) continue;
            _mesh->setPolyFlags(mesh.getPolyRefBase(tile) | dtPolyRef(i), flags);
            changed = true;
        }
    }
    _closedPolygons = count;
    if (changed) ++_doorwaySerial;
}

}  // namespace zz
