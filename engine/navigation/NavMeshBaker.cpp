/*
 * Turns triangle meshes into Detour tile blobs, one square tile at a time. bakeNavMesh first has
 * prepare mark the walkable slopes and measure bounds, then lays a grid over the level and asks
 * one TileBaker for the tiles in turn. A tile passes through Recast's stages in a fixed order:
 * heightfield, filtering, erosion, doorway marking, regions, contours, polygons, detail, packing.
 * The baker keeps its configuration, scratch lists and log context between tiles, so it works on a
 * single tile at a time, and the meshes and doorways it refers to must outlive it. The first tile
 * that fails ends the bake.
 */
#include "engine/navigation/NavMeshBaker.h"
#include "engine/navigation/NavMesh.h"
#include <glm/gtc/quaternion.hpp>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <memory>

namespace zz {

// Counts the tile blobs alone, not the settings and other fields stored beside them.
size_t NavMeshData::byteSize() const {
    size_t n = 0;
    for (const auto& t : tiles) n += t.size();
    return n;
}

namespace {

// Shares its number with Recast's RC_NULL_AREA, so polygons get this id only once they are built;
// given to spans earlier, it would make the floor unwalkable.
constexpr unsigned char kGroundArea = 0;    // Detour area id of ordinary ground
constexpr unsigned short kWalkFlag = NavMesh::kWalkFlag;
// Has to differ from RC_NULL_AREA (0) and RC_WALKABLE_AREA (63), or doorway spans would drop out
// or merge with the ground around them.
constexpr unsigned char kDoorwayMark = 2;  // Recast area of doorway spans until the polygons are built

// Keeps Recast's first error so a failed bake can say why.
class BakeContext : public rcContext {
public:
    // The argument switches logging on; without it rcContext drops messages before they reach
    // doLog.
    BakeContext() : rcContext(true) {}
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, len);
    }
};

// Recast objects must go back through the rcFree function of their kind. These deleters let
// unique_ptr do that on the many early returns in build.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// One input mesh with what every tile needs from it, computed once.
struct PreparedMesh {
    // Points into the NavBuildInput, which has to stay alive and unchanged for the whole bake.
    const NavBuildInput::Mesh* mesh = nullptr;
    glm::vec3 min{0.0f}, max{0.0f};
    std::vector<unsigned char> areas;  // walkable or not, per triangle
    std::vector<glm::vec3> triMin, triMax;
};

// Rounds up to a power of two, with 1 as the least result: 15 gives 16, 16 stays 16.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Finds the largest r with 2^r not above v: 16 gives 4, 15 gives 3, and anything below 2 gives 0.
int ilog2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

// A cell number (already rounded) as an int, kept within one cell beyond [0, limit]: a mesh
// far larger than the tile (or not a number) must not overflow the conversion.
int clampedCell(float cell, int limit) {
    // Written as a negated test so that NaN, for which the comparison is false, also ends here.
    if (!(cell > -1.0f)) return -1;
    if (!(cell < float(limit) + 1.0f)) return limit + 1;
    return (int)cell;
}

class TileBaker {
public:
    TileBaker(const NavBakeSettings& s, const std::vector<PreparedMesh>& meshes,
              const std::vector<NavBuildInput::Doorway>& doorways, glm::vec3 geomMin, glm::vec3 geomMax)
        : _s(s), _meshes(meshes), _doorways(doorways), _geomMin(geomMin), _geomMax(geomMax) {
        // Clears the fields not set below; bmin and bmax stay zero until build fills them for its
        // tile.
        std::memset(&_cfg, 0, sizeof(_cfg));
        _cfg.cs = s.cellSize;
        _cfg.ch = s.cellHeight;
        _cfg.walkableSlopeAngle = s.maxSlope;
        // Height and radius round up while climb rounds down, so rounding errs towards a bigger
        // agent that climbs less. With cellSize 0.25 and cellHeight 0.2, a radius of 0.6 becomes 3
        // cells and a climb of 0.5 becomes 2.
        _cfg.walkableHeight = (int)std::ceil(s.agentHeight / s.cellHeight);
        _cfg.walkableClimb = (int)std::floor(s.maxClimb / s.cellHeight);
        _cfg.walkableRadius = (int)std::ceil(s.agentRadius / s.cellSize);
        _cfg.maxEdgeLen = (int)(s.maxEdgeLength / s.cellSize);
        _cfg.maxSimplificationError = s.maxEdgeError;
        // The setting is the side of a square region, while Recast wants an area in cells: a side
        // of 2 with cells of 0.25 is 8 cells, so 64.
        _cfg.minRegionArea = (int)std::lround(std::pow(s.minRegionSize / s.cellSize, 2.0f));
        _cfg.mergeRegionArea = (int)std::lround(std::pow(s.mergeRegionSize / s.cellSize, 2.0f));
        _cfg.maxVertsPerPoly = 6;
        _cfg.tileSize = s.tileSize;
        // A margin of neighbouring geometry, so that erosion and regions at the tile's edge take
        // account of what lies beyond it. A radius of 3 cells gives a border of 6, and with
        // tileSize 64 the field is 76 cells wide.
        _cfg.borderSize = _cfg.walkableRadius + 3;
        _cfg.width = _cfg.tileSize + _cfg.borderSize * 2;
        _cfg.height = _cfg.tileSize + _cfg.borderSize * 2;
        // The setting counts cells and Recast takes world units; 0 turns the extra height samples
        // off.
        _cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
        _cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    }

    float tileWidth() const { return _cfg.tileSize * _cfg.cs; }

    // Builds tile (tx, tz). Returns false on a Recast failure; an empty tile gives an empty blob.
    bool build(int tx, int tz, std::vector<uint8_t>& blob, int& polys) {
        const float tw = tileWidth();
        const float border = _cfg.borderSize * _cfg.cs;
        // The border widens x and z only. With tw 16 and border 1.5, tile 2 spans 30.5 to 49.5
        // from the geometry's minimum, though its own share is 32 to 48. The y bounds are the same
        // for every tile, so height cells line up across tile edges.
        _cfg.bmin[0] = _geomMin.x + tx * tw - border;
        _cfg.bmin[1] = _geomMin.y - _cfg.ch;
        _cfg.bmin[2] = _geomMin.z + tz * tw - border;
        _cfg.bmax[0] = _geomMin.x + (tx + 1) * tw + border;
        _cfg.bmax[1] = _geomMax.y + _s.agentHeight;
        _cfg.bmax[2] = _geomMin.z + (tz + 1) * tw + border;

        std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&_ctx, *hf, _cfg.width, _cfg.height, _cfg.bmin, _cfg.bmax,
                                        _cfg.cs, _cfg.ch))
            return fail("could not allocate the heightfield");
        for (const PreparedMesh& m : _meshes) {
            if (!overlapsTile(m.min, m.max)) continue;
            if (m.mesh->solid) {
                if (!fillSolid(m, *hf)) return false;
            } else if (!rasterizeSurface(m, *hf)) {
                return false;
            }
        }
        // This pass can turn unwalkable spans walkable again, such as low kerbs within climbing
        // reach, so it runs before the two that remove ledges and spans with too little headroom.
        rcFilterLowHangingWalkableObstacles(&_ctx, _cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&_ctx, _cfg.walkableHeight, _cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&_ctx, _cfg.walkableHeight, *hf);

        std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&_ctx, _cfg.walkableHeight, _cfg.walkableClimb, *hf, *chf))
            return fail("could not build the compact heightfield");
        // The later stages read only the compact field, so the larger one is released before they
        // allocate more.
        hf.reset();
        if (!rcErodeWalkableArea(&_ctx, _cfg.walkableRadius, *chf)) return fail("erosion failed");
        // Marking follows erosion, so floor already eroded beside the door frame stays unwalkable:
        // Recast leaves null areas alone. It must come before the regions are built, because a
        // region does not cross from one area id to another, and that is what gives a doorway its
        // own polygons.
        for (const NavBuildInput::Doorway& d : _doorways) markDoorway(d, *chf);
        if (!rcBuildDistanceField(&_ctx, *chf)) return fail("distance field failed");
        if (!rcBuildRegions(&_ctx, *chf, _cfg.borderSize, _cfg.minRegionArea, _cfg.mergeRegionArea))
            return fail("region building failed");

        std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&_ctx, *chf, _cfg.maxSimplificationError, _cfg.maxEdgeLen, *cset))
            return fail("contour building failed");
        blob.clear();
        polys = 0;
        // No contours means no walkable floor here. That counts as success, and the empty blob
        // tells bakeNavMesh to store nothing.
        if (cset->nconts == 0) return true;

        std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&_ctx, *cset, _cfg.maxVertsPerPoly, *pmesh))
            return fail("polygon mesh building failed");
        std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
        if (!dmesh || !rcBuildPolyMeshDetail(&_ctx, *pmesh, *chf, _cfg.detailSampleDist,
                                             _cfg.detailSampleMaxError, *dmesh))
            return fail("detail mesh building failed");
        if (pmesh->npolys == 0) return true;
        // Polygons hold 16-bit vertex indices with 0xffff reserved for an unused slot, and Detour
        // refuses a tile with that many vertices.
        if (pmesh->nverts >= 0xffff) return fail("too many vertices in one tile; lower tileSize");
        for (int i = 0; i < pmesh->npolys; ++i) {
            // Copied first because the loop overwrites the array; each test below must see the id
            // Recast left, not the Detour one.
            const unsigned char area = pmesh->areas[i];
            pmesh->flags[i] = area == RC_WALKABLE_AREA || area == kDoorwayMark ? kWalkFlag : 0;
            if (area == RC_WALKABLE_AREA) pmesh->areas[i] = kGroundArea;
            if (area == kDoorwayMark) pmesh->areas[i] = NavMesh::kDoorwayArea;
        }
        return pack(tx, tz, *pmesh, *dmesh, blob, polys);
    }

    const std::string& error() const { return _error; }

    // Gives the walkable floor inside a doorway box its own area, so the doorway ends up in
    // polygons of its own that a door can close.
    void markDoorway(const NavBuildInput::Doorway& d, rcCompactHeightfield& chf) {
        float verts[12];
        // Unit offsets listed in order around the box, as Recast needs a convex outline. With
        // center.x 5, halfExtents.x 1 and no rotation, the footprint runs from x 4 to 6.
        const glm::vec3 corners[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 c = d.center + d.rotation * (corners[i] * d.halfExtents);
            verts[i * 3] = c.x;
            verts[i * 3 + 1] = c.y;
            verts[i * 3 + 2] = c.z;
        }
        // Only x and z of the corners form the outline. The height band comes from the center and
        // halfExtents.y, without the rotation: a center at 1 with a half height of 1.2 covers -0.2
        // to 2.2.
        rcMarkConvexPolyArea(&_ctx, verts, 4, d.center.y - d.halfExtents.y, d.center.y + d.halfExtents.y,
                             kDoorwayMark, chf);
    }

private:
    // Always returns false, so a step can record its reason and leave in one statement. Recast's
    // own message is appended when there is one.
    bool fail(const std::string& what) {
        _error = what;
        if (!_ctx.firstError.empty()) _error += ": " + _ctx.firstError;
        return false;
    }

    // Compares with the bounds build set for the current tile, border included. Touching counts as
    // overlapping, and height is ignored because a tile covers the level's full height.
    bool overlapsTile(const glm::vec3& min, const glm::vec3& max) const {
        return min.x <= _cfg.bmax[0] && max.x >= _cfg.bmin[0] && min.z <= _cfg.bmax[2] &&
               max.z >= _cfg.bmin[2];
    }

    // Copies out the indices of triangles near the tile but passes the whole vertex array, so the
    // indices need no renumbering.
    bool rasterizeSurface(const PreparedMesh& m, rcHeightfield& hf) {
        _tris.clear();
        _areas.clear();
        const auto& idx = m.mesh->indices;
        for (size_t t = 0; t < m.areas.size(); ++t) {
            if (!overlapsTile(m.triMin[t], m.triMax[t])) continue;
            _tris.insert(_tris.end(), {(int)idx[t * 3], (int)idx[t * 3 + 1], (int)idx[t * 3 + 2]});
            _areas.push_back(m.areas[t]);
        }
        // The mesh's box can overlap the tile while none of its triangles do.
        if (_areas.empty()) return true;
        if (!rcRasterizeTriangles(&_ctx, &m.mesh->vertices[0].x, (int)m.mesh->vertices.size(),
                                  _tris.data(), _areas.data(), (int)_areas.size(), hf,
                                  _cfg.walkableClimb))
            return fail("rasterization failed");
        return true;
    }

    // Rasterizes a closed mesh on its own, then adds one span per column from its lowest to its
    // highest surface, so the inside is solid and only the top can be walked on.
    bool fillSolid(const PreparedMesh& m, rcHeightfield& hf) {
        const float cs = _cfg.cs;
        // Column range of the solid within the tile, one cell wider on each side and cut to the
        // field. A mesh spanning cells 10.3 to 12.6 gives x0 = 9 and x1 = 14, with x1 exclusive. A
        // mesh wholly outside gives an empty range.
        const int x0 = std::max(0, clampedCell(std::floor((m.min.x - hf.bmin[0]) / cs), hf.width) - 1);
        const int z0 = std::max(0, clampedCell(std::floor((m.min.z - hf.bmin[2]) / cs), hf.height) - 1);
        const int x1 = std::min(hf.width, clampedCell(std::ceil((m.max.x - hf.bmin[0]) / cs), hf.width) + 1);
        const int z1 = std::min(hf.height, clampedCell(std::ceil((m.max.z - hf.bmin[2]) / cs), hf.height) + 1);
        if (x1 <= x0 || z1 <= z0) return true;
        // The corner sits on a cell border of hf and the bottom is the same, so local columns map
        // over by adding x0 and z0, and span heights carry over unchanged.
        const float bmin[3] = {hf.bmin[0] + x0 * cs, hf.bmin[1], hf.bmin[2] + z0 * cs};
        const float bmax[3] = {hf.bmin[0] + x1 * cs, hf.bmax[1], hf.bmin[2] + z1 * cs};
        std::unique_ptr<rcHeightfield, HeightfieldDeleter> local(rcAllocHeightfield());
        if (!local || !rcCreateHeightfield(&_ctx, *local, x1 - x0, z1 - z0, bmin, bmax, cs, _cfg.ch))
            return fail("could not allocate a solid's heightfield");
        if (!rcRasterizeTriangles(&_ctx, &m.mesh->vertices[0].x, (int)m.mesh->vertices.size(),
                                  reinterpret_cast<const int*>(m.mesh->indices.data()),
                                  m.areas.data(), (int)m.areas.size(), *local, _cfg.walkableClimb))
            return fail("rasterization of a solid failed");
        for (int z = 0; z < local->height; ++z)
            for (int x = 0; x < local->width; ++x) {
                const rcSpan* s = local->spans[x + z * local->width];
                if (!s) continue;
                // Spans in a column are linked from low to high: the first gives the bottom, the
                // last the top and its area. A floor at 10 to 11 and a roof at 30 to 31 become one
                // span from 10 to 31.
                const unsigned short smin = (unsigned short)s->smin;
                while (s->next) s = s->next;
                if (!rcAddSpan(&_ctx, hf, x + x0, z + z0, smin, (unsigned short)s->smax,
                               (unsigned char)s->area, _cfg.walkableClimb))
                    return fail("could not add a solid span");
            }
        return true;
    }

    bool pack(int tx, int tz, const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh,
              std::vector<uint8_t>& blob, int& polys) {
        dtNavMeshCreateParams p;
        // Zeroing also leaves the tile without off-mesh connections, which are not set below.
        std::memset(&p, 0, sizeof(p));
        p.verts = pmesh.verts;
        p.vertCount = pmesh.nverts;
        p.polys = pmesh.polys;
        p.polyAreas = pmesh.areas;
        p.polyFlags = pmesh.flags;
        p.polyCount = pmesh.npolys;
        p.nvp = pmesh.nvp;
        p.detailMeshes = dmesh.meshes;
        p.detailVerts = dmesh.verts;
        p.detailVertsCount = dmesh.nverts;
        p.detailTris = dmesh.tris;
        p.detailTriCount = dmesh.ntris;
        // Detour takes these three in world units, unlike the cell counts in _cfg.
        p.walkableHeight = _s.agentHeight;
        p.walkableRadius = _s.agentRadius;
        p.walkableClimb = _s.maxClimb;
        p.tileX = tx;
        // Detour calls the second axis of its tile grid y; it runs along world z.
        p.tileY = tz;
        p.tileLayer = 0;
        // The polygon mesh's bounds already exclude the border; those in _cfg would shift the
        // tile.
        rcVcopy(p.bmin, pmesh.bmin);
        rcVcopy(p.bmax, pmesh.bmax);
        p.cs = _cfg.cs;
        p.ch = _cfg.ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size)) return fail("could not pack a navmesh tile");
        // Detour allocated the data, so it is copied into the blob and handed back through dtFree.
        blob.assign(data, data + size);
        dtFree(data);
        polys = pmesh.npolys;
        return true;
    }

    NavBakeSettings _s;
    const std::vector<PreparedMesh>& _meshes;
    const std::vector<NavBuildInput::Doorway>& _doorways;
    glm::vec3 _geomMin, _geomMax;
    rcConfig _cfg;
    BakeContext _ctx;
    std::string _error;
    // Scratch for rasterizeSurface, kept so that its memory is reused from mesh to mesh.
    std::vector<int> _tris;
    std::vector<unsigned char> _areas;
};

std::vector<PreparedMesh> prepare(const NavBuildInput& input, float maxSlope) {
    std::vector<PreparedMesh> out;
    BakeContext ctx;
    for (const NavBuildInput::Mesh& mesh : input.meshes) {
        const size_t nt = mesh.indices.size() / 3;
        // Skipping here also keeps the reads of vertices[0] away from a mesh without triangles.
        if (nt == 0) continue;
        PreparedMesh p;
        p.mesh = &mesh;
        // Recast only sets the triangles that are flat enough, so the steep ones keep this value.
        p.areas.assign(nt, RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, maxSlope, &mesh.vertices[0].x, (int)mesh.vertices.size(),
                                reinterpret_cast<const int*>(mesh.indices.data()), (int)nt,
                                p.areas.data());
        p.triMin.resize(nt);
        p.triMax.resize(nt);
        // Starts as an inverted box, so the first triangle replaces both ends.
        p.min = glm::vec3(std::numeric_limits<float>::max());
        p.max = -p.min;
        for (size_t t = 0; t < nt; ++t) {
            const glm::vec3& a = mesh.vertices[mesh.indices[t * 3]];
            const glm::vec3& b = mesh.vertices[mesh.indices[t * 3 + 1]];
            const glm::vec3& c = mesh.vertices[mesh.indices[t * 3 + 2]];
            p.triMin[t] = glm::min(a, glm::min(b, c));
            p.triMax[t] = glm::max(a, glm::max(b, c));
            p.min = glm::min(p.min, p.triMin[t]);
            p.max = glm::max(p.max, p.triMax[t]);
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

NavBakeResult bakeNavMesh(const NavBuildInput& input, const NavBakeSettings& rawSettings,
                          const NavBakeProgress& progress) {
    NavBakeResult result;
    // Everything below, and the settings stored in the result, use the sanitized copy and not what
    // the caller passed.
    const NavBakeSettings s = rawSettings.sanitized();
    result.data.settings = s;
    const std::vector<PreparedMesh> meshes = prepare(input, s.maxSlope);
    if (meshes.empty()) {
        result.error = "no geometry to bake";
        return result;
    }
    glm::vec3 min, max;
    input.bounds(min, max);
    TileBaker baker(s, meshes, input.doorways, min, max);
    const float tw = baker.tileWidth();
    // Counted in doubles first: a level millions of tiles wide must not overflow an int.
    const double columns = std::max(1.0, std::ceil(double(max.x - min.x) / tw));
    // At least one row, so that a level without depth still gets a tile. A depth of 40 with tiles
    // of 16 gives 2.5, rounded up to 3.
    const double rows = std::max(1.0, std::ceil(double(max.z - min.z) / tw));
    // The limit of 16384 tiles, such as 128 by 128, keeps tileBits at 14 or less. The negated test
    // also turns away a product that is not a number.
    if (!(columns * rows <= double(1 << 14))) {
        char count[32];
        std::snprintf(count, sizeof(count), "%.0f", columns * rows);
        result.error = std::string("level too large for the tile size (") + count + " tiles); raise tileSize or cellSize";
        return result;
    }
    const int tilesX = (int)columns, tilesZ = (int)rows;
    const int tileBits = ilog2(nextPow2(tilesX * tilesZ));
    // The tile grid starts at the same corner that build measures from, so tile coordinates and
    // positions agree.
    result.data.origin = glm::vec3(min.x, min.y, min.z);
    result.data.tileWidth = tw;
    result.data.maxTiles = 1 << tileBits;
    // Tile and polygon indices share 22 bits of Detour's 32-bit reference, leaving the 10 salt
    // bits it asks for. A grid of 5 by 3 is 15 tiles, rounded to 16, so 4 tile bits and 18 polygon
    // bits, or 262144 polygons; 14 tile bits leave room for 256.
    result.data.maxPolysPerTile = 1 << (22 - tileBits);

    const int total = tilesX * tilesZ;
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            std::vector<uint8_t> blob;
            int polys = 0;
            if (!baker.build(tx, tz, blob, polys)) {
                result.error = "tile (" + std::to_string(tx) + ", " + std::to_string(tz) +
                               "): " + baker.error();
                return result;
            }
            // A polygon index past this limit would not fit its bits in the reference.
            if (polys > result.data.maxPolysPerTile) {
                result.error = "too many polygons in one tile; lower tileSize";
                return result;
            }
            if (!blob.empty()) result.data.tiles.push_back(std::move(blob));
            result.polygonCount += polys;
            if (progress) progress(float(tz * tilesX + tx + 1) / float(total));
        }
    // Set only after the last tile. An earlier return can leave some finished tiles in data, so
    // callers must check ok first.
    result.ok = true;
    return result;
}

}  // namespace zz
