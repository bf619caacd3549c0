#include "engine/navigation/NavTileValidator.h"
#include <DetourNavMesh.h>
#include <cmath>
#include <cstdint>

namespace zz {

namespace {

constexpr uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// The sections of a tile in Detour's order (dtNavMesh::addTile), as byte offsets.
struct Layout {
    uint64_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMeshCons, end;
};

Layout layoutOf(const dtMeshHeader& h) {
    Layout l{};
    l.verts = align4(sizeof(dtMeshHeader));
    l.polys = l.verts + align4(sizeof(float) * 3 * uint64_t(h.vertCount));
    l.links = l.polys + align4(sizeof(dtPoly) * uint64_t(h.polyCount));
    l.detailMeshes = l.links + align4(sizeof(dtLink) * uint64_t(h.maxLinkCount));
    l.detailVerts = l.detailMeshes + align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
    l.detailTris = l.detailVerts + align4(sizeof(float) * 3 * uint64_t(h.detailVertCount));
    l.bvTree = l.detailTris + align4(4 * uint64_t(h.detailTriCount));
    l.offMeshCons = l.bvTree + align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
    l.end = l.offMeshCons + align4(sizeof(dtOffMeshConnection) * uint64_t(h.offMeshConCount));
    return l;
}

bool finite(const float* v, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Detour's nearest-point searches square distances: a vertex far out (finite, but near the
// float limit) makes every distance infinite and leaves them without a nearest edge, which
// they then read through a null pointer. Vertices lie inside the tile's bounds (with room for
// rounding), and the bounds inside a world of sane size.
constexpr float kWorldLimit = 1.0e6f;

bool insideBounds(const dtMeshHeader& h, const float* v, uint64_t count) {
    float margin[3];
    for (int a = 0; a < 3; ++a) margin[a] = 1.0f + 0.1f * (h.bmax[a] - h.bmin[a]);
    for (uint64_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            const float x = v[i * 3 + a];
            if (!(x >= h.bmin[a] - margin[a] && x <= h.bmax[a] + margin[a])) return false;
        }
    return true;
}

std::string checkCounts(const dtMeshHeader& h, int maxPolys) {
    // Counts far beyond any baked tile; they also keep the layout sums far from overflow.
    constexpr int kLimit = 1 << 24;
    for (int n : {h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > kLimit) return "a count out of range";
    if (h.polyCount < 0 || h.polyCount > maxPolys) return "more polygons than a tile holds";
    if (h.vertCount > 0xffff) return "more vertices than a polygon can address";
    // Detour's tree has at most two nodes a polygon; every polygon query walks the whole tree.
    if (h.bvNodeCount > 2 * h.polyCount) return "more bounding-volume nodes than its polygons need";
    if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.offMeshConCount > h.polyCount - h.offMeshBase)
        return "off-mesh connections outside the polygons";
    if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) || !std::isfinite(h.walkableHeight) ||
        !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
        return "bounds that are not numbers";
    for (int a = 0; a < 3; ++a)
        if (!(h.bmin[a] <= h.bmax[a]) || std::fabs(h.bmin[a]) > kWorldLimit || std::fabs(h.bmax[a]) > kWorldLimit)
            return "bounds outside the world";
    return {};
}

std::string checkPolys(const dtMeshHeader& h, const unsigned char* data, const Layout& l) {
    const auto* polys = reinterpret_cast<const dtPoly*>(data + l.polys);
    const auto* details = reinterpret_cast<const dtPolyDetail*>(data + l.detailMeshes);
    const auto* tris = data + l.detailTris;
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        const bool offMesh = p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
        if (p.getType() != DT_POLYTYPE_GROUND && !offMesh) return "polygon " + std::to_string(i) + " of unknown type";
        if (p.vertCount > DT_VERTS_PER_POLYGON || p.vertCount < (offMesh ? 2 : 3))
            return "polygon " + std::to_string(i) + " with a bad vertex count";
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return "polygon " + std::to_string(i) + " names a missing vertex";
            const unsigned short n = p.neis[j];
            if (n != 0 && !(n & DT_EXT_LINK) && n - 1 >= h.polyCount)
                return "polygon " + std::to_string(i) + " names a missing neighbour";
        }
        if (offMesh) continue;
        // Detour reads the detail mesh of every ground polygon by the polygon's index.
        if (i >= h.detailMeshCount) return "polygon " + std::to_string(i) + " has no detail mesh";
        const dtPolyDetail& d = details[i];
        // Detour's nearest-point search takes the nearest edge of the detail triangles: without
        // one it reads through null.
        if (d.triCount == 0) return "detail mesh " + std::to_string(i) + " has no triangles";
        if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
            return "detail mesh " + std::to_string(i) + " outside the detail arrays";
        bool boundary = false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = tris + (uint64_t(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k) {
                if (tri[k] >= p.vertCount + d.vertCount)
                    return "detail mesh " + std::to_string(i) + " names a missing vertex";
                if (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) boundary = true;
            }
        }
        // The nearest point beside a polygon lies on a boundary edge of its detail mesh: with
        // none flagged Detour reads through null.
        if (!boundary) return "detail mesh " + std::to_string(i) + " has no boundary edge";
    }
    return {};
}

std::string checkTreeAndLinks(const dtMeshHeader& h, const unsigned char* data, const Layout& l) {
    const auto* nodes = reinterpret_cast<const dtBVNode*>(data + l.bvTree);
    for (int i = 0; i < h.bvNodeCount; ++i)
        if (nodes[i].i >= h.polyCount || nodes[i].i < -h.bvNodeCount)
            return "bounding-volume node " + std::to_string(i) + " out of range";
    const auto* polys = reinterpret_cast<const dtPoly*>(data + l.polys);
    const auto* cons = reinterpret_cast<const dtOffMeshConnection*>(data + l.offMeshCons);
    for (int i = 0; i < h.offMeshConCount; ++i) {
        if (cons[i].poly >= h.polyCount || polys[cons[i].poly].getType() != DT_POLYTYPE_OFFMESH_CONNECTION)
            return "off-mesh connection " + std::to_string(i) + " names a wrong polygon";
        if (!insideBounds(h, cons[i].pos, 2) || !(cons[i].rad >= 0.0f && cons[i].rad <= kWorldLimit))
            return "off-mesh connection " + std::to_string(i) + " outside the tile's bounds";
    }
    // Detour chains the free links from the last one: it needs at least one (running out later
    // only leaves edges unlinked).
    if (h.maxLinkCount < 1) return "no room for links";
    return {};
}

}  // namespace

std::string NavTileValidator::problem(const unsigned char* data, size_t size, int maxPolys) {
    if (size < sizeof(dtMeshHeader)) return "truncated tile header";
    if (reinterpret_cast<uintptr_t>(data) % 4 != 0) return "misaligned tile";
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "wrong magic number or version";
    if (std::string p = checkCounts(h, maxPolys); !p.empty()) return p;
    const Layout l = layoutOf(h);
    if (l.end > size) return "counts that need " + std::to_string(l.end) + " bytes in a tile of " + std::to_string(size);
    if (!insideBounds(h, reinterpret_cast<const float*>(data + l.verts), uint64_t(h.vertCount)) ||
        !insideBounds(h, reinterpret_cast<const float*>(data + l.detailVerts), uint64_t(h.detailVertCount)))
        return "vertices outside the tile's bounds";
    if (std::string p = checkPolys(h, data, l); !p.empty()) return p;
    return checkTreeAndLinks(h, data, l);
}

}  // namespace zz
