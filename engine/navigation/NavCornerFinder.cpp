#include "engine/navigation/NavCornerFinder.h"
#include "engine/navigation/NavCorridor.h"
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zz {

namespace {

static_assert(DT_VERTS_PER_POLYGON == 6, "the start polygon keeps six corners");

// Corners closer than this to the agent are behind it (Detour's corridor uses the same).
constexpr float kMinTargetDist = 0.01f;

const float kUnknown = std::numeric_limits<float>::quiet_NaN();

bool sameBits(const float* a, const float* b) { return std::memcmp(a, b, sizeof(float) * 3) == 0; }

// The straight path being written, with Detour's rule for a point that repeats the last one:
// it takes over the flags and polygon instead of being added.
struct PathOut {
    float* points;
    unsigned char* flags;
    unsigned int* refs;
    int max;
    int count = 0;

    // False once the path is complete: full, or ended.
    bool append(const float* p, unsigned char flag, unsigned int ref) {
        if (count > 0 && dtVequal(&points[(count - 1) * 3], p)) {
            if (flags) flags[count - 1] = flag;
            if (refs) refs[count - 1] = ref;
            return true;
        }
        dtVcopy(&points[count * 3], p);
        if (flags) flags[count] = flag;
        if (refs) refs[count] = ref;
        ++count;
        return count < max && flag != DT_STRAIGHTPATH_END;
    }
};

unsigned char cornerFlag(unsigned int ref, unsigned char type) {
    if (!ref) return DT_STRAIGHTPATH_END;
    return type == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0;
}

NavCorridorState stateOf(const NavCorridor& c) {
    return {c.path(), c.count(), c.pos(), c.target(), c.pathVersion(), c.insideFirstOn()};
}

NavCorridorState stateOf(const dtPathCorridor& c) {
    return {c.getPath(), c.getPathCount(), c.getPos(), c.getTarget(), 0, 0};
}

// Copies count corners (points, flags, polygons) forwards, which also moves them down within
// one array; a few at a time, where a library call would cost more than the copy.
void copyCorners(float* toPoints, unsigned char* toFlags, unsigned int* toRefs, const float* points,
                 const unsigned char* flags, const unsigned int* refs, int count) {
    for (int i = 0; i < count; ++i) {
        toPoints[i * 3] = points[i * 3];
        toPoints[i * 3 + 1] = points[i * 3 + 1];
        toPoints[i * 3 + 2] = points[i * 3 + 2];
        toFlags[i] = flags[i];
        toRefs[i] = refs[i];
    }
}

}  // namespace

void NavCornerFinder::prefetch() const {
    if (_count <= 0) return;
    // Kept from the path's end backwards: the funnel starts with the last ones.
    __builtin_prefetch(&_polys[_count - 1]);
    const int first = std::max(_count - 11, 0);
    const char* from = reinterpret_cast<const char*>(&_portals[first]);
    const char* to = reinterpret_cast<const char*>(&_portals[_count - 1]);
    for (const char* p = from; p <= to; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(to);
}

void NavCornerFinder::sync(const NavCorridorState& corridor, uint64_t meshSerial, bool* unchanged) {
    const int n = corridor.count;
    const dtPolyRef* path = corridor.path;
    if (corridor.pathVersion && corridor.pathVersion == _pathVersion && meshSerial == _meshSerial) {
        *unchanged = true;
        return;
    }
    _pathVersion = corridor.pathVersion;
    int kept = 0;
    if (meshSerial == _meshSerial) {
        const int most = std::min(n, _count);
        while (kept < most && _polys[kept] == path[n - 1 - kept]) ++kept;
    }
    *unchanged = meshSerial == _meshSerial && kept == n && _count == n;
    if (*unchanged) return;
    if (meshSerial != _meshSerial) {
        _endKnown = false;
        _startPoly = 0;
    }
    _meshSerial = meshSerial;
    if ((int)_polys.size() < n) {
        _polys.resize(n);
        _portals.resize(n);
    }
    for (int k = kept; k < n; ++k) _polys[k] = path[n - 1 - k];
    // The kept tail needs every polygon after its corner.
    if (kept < _tail.fromEnd) _tail.known = false;
    // A portal survives only when the polygons on both its sides do.
    for (int k = std::max(kept - 1, 0); k < n; ++k) _portals[k].left[0] = kUnknown;
    _count = n;
}

const NavCornerFinder::Portal* NavCornerFinder::lookUpPortal(const dtNavMeshQuery& query, int i) {
    Portal& p = _portals[_count - 2 - i];
    const dtNavMesh& mesh = *query.getAttachedNavMesh();
    const dtPolyRef from = _polys[_count - 1 - i], to = _polys[_count - 2 - i];
    const dtMeshTile *fromTile = nullptr, *toTile = nullptr;
    const dtPoly *fromPoly = nullptr, *toPoly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(mesh.getTileAndPolyByRef(to, &toTile, &toPoly)))
        return nullptr;
    // Off-mesh connections have portals of their own kind; Detour handles those paths.
    if (fromPoly->getType() != DT_POLYTYPE_GROUND || toPoly->getType() != DT_POLYTYPE_GROUND) return nullptr;
    const dtLink* link = nullptr;
    for (unsigned int l = fromPoly->firstLink; l != DT_NULL_LINK; l = fromTile->links[l].next)
        if (fromTile->links[l].ref == to) {
            link = &fromTile->links[l];
            break;
        }
    if (!link) return nullptr;
    // A link across a tile border that covers only part of the edge: our bakes make none (their
    // tiles meet vertex to vertex), so Detour handles such a path itself.
    if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255)) return nullptr;
    dtVcopy(p.left, &fromTile->verts[fromPoly->verts[link->edge] * 3]);
    dtVcopy(p.right, &fromTile->verts[fromPoly->verts[(link->edge + 1) % (int)fromPoly->vertCount] * 3]);
    return &p;
}

// As closestPointOnPolyBoundary: the point itself when inside the polygon (the agent almost
// always is; its polygon's corners are kept for the test), else the nearest point of its edges.
bool NavCornerFinder::startOnFirstPolygon(const dtNavMeshQuery& query, unsigned int ref, const float* pos,
                                          float* closest) {
    if (ref != _startPoly) {
        _startPoly = 0;
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        if (dtStatusFailed(query.getAttachedNavMesh()->getTileAndPolyByRef(ref, &tile, &poly))) return false;
        _startVertCount = poly->vertCount;
        for (int i = 0; i < _startVertCount; ++i) dtVcopy(&_startVerts[i * 3], &tile->verts[poly->verts[i] * 3]);
        _startPoly = ref;
    }
    // The same inside test as closestPointOnPolyBoundary's, without the edge distances it
    // needs only outside.
    if (dtPointInPolygon(pos, _startVerts, _startVertCount)) {
        dtVcopy(closest, pos);
        return true;
    }
    return !dtStatusFailed(query.closestPointOnPolyBoundary(ref, pos, closest));
}

// The funnel: the apex walks from portal to portal, narrowing the left and right edges it can
// see through, and becomes a corner where one edge would cross the other.
int NavCornerFinder::funnel(const dtNavMeshQuery& query, const float* start, bool startInside, const float* end,
                            float* points, unsigned char* flags, unsigned int* refs, int maxPoints) {
    const int n = _count;
    if (n <= 0 || maxPoints <= 0 || !_polys[n - 1]) return -1;
    auto poly = [&](int i) { return _polys[n - 1 - i]; };
    float closestStart[3];
    if (startInside)
        dtVcopy(closestStart, start);
    else if (!startOnFirstPolygon(query, poly(0), start, closestStart))
        return -1;
    // The end of the path moves only when the agent is sent elsewhere.
    if (!_endKnown || _endPoly != poly(n - 1) || !sameBits(_endFrom, end)) {
        _endKnown = false;
        if (dtStatusFailed(query.closestPointOnPolyBoundary(poly(n - 1), end, _endOn))) return -1;
        _endKnown = true;
        _endPoly = poly(n - 1);
        dtVcopy(_endFrom, end);
    }
    const float* closestEnd = _endOn;
    PathOut out{points, flags, refs, maxPoints};
    if (!out.append(closestStart, DT_STRAIGHTPATH_START, poly(0))) return out.count;
    // Past its first corner the funnel no longer depends on where it started: the rest of the
    // path is kept, and taken again while that corner, the polygons after it and the end stay.
    const bool keepTail = flags && refs && maxPoints <= kTailPoints;
    bool tailStarted = false;
    auto finish = [&]() {
        if (tailStarted) {
            const int from = _tail.startCount - 1;
            _tail.count = out.count;
            copyCorners(_tail.points, _tail.flags, _tail.refs, &points[from * 3], &flags[from], &refs[from],
                        out.count - from);
            _tail.known = true;
        }
        return out.count;
    };
    if (n > 1) {
        // The funnel's edges point at portal corners, the end or the apex itself, all of which
        // stay put while it runs.
        float apex[3];
        dtVcopy(apex, closestStart);
        const float *left = apex, *right = apex;
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        unsigned char leftType = 0, rightType = 0;
        dtPolyRef leftRef = poly(0), rightRef = poly(0);
        bool tailLooked = !keepTail;
        // The apex moves to a corner; false when the path is complete.
        auto turn = [&](const float* corner, int index, dtPolyRef ref, unsigned char type) {
            dtVcopy(apex, corner);
            apexIndex = index;
            const int before = out.count;
            if (!out.append(apex, cornerFlag(ref, type), ref)) return false;
            if (!tailLooked && out.count > before) {
                tailLooked = true;
                const int fromEnd = n - 1 - apexIndex;
                if (_tail.known && _tail.fromEnd == fromEnd && _tail.startCount == out.count &&
                    _tail.maxPoints == maxPoints && sameBits(_tail.apex, apex) && sameBits(_tail.end, closestEnd)) {
                    const int from = out.count - 1;
                    copyCorners(&points[from * 3], &flags[from], &refs[from], _tail.points, _tail.flags, _tail.refs,
                                _tail.count - from);
                    out.count = _tail.count;
                    return false;
                }
                _tail.known = false;
                tailStarted = true;
                _tail.fromEnd = fromEnd;
                _tail.startCount = out.count;
                _tail.maxPoints = maxPoints;
                dtVcopy(_tail.apex, apex);
                dtVcopy(_tail.end, closestEnd);
            }
            left = right = apex;
            leftIndex = rightIndex = apexIndex;
            return true;
        };
        for (int i = 0; i < n; ++i) {
            const float *pl, *pr;
            // Off-mesh connections go to Detour, so every polygon here is on the ground.
            const unsigned char toType = DT_POLYTYPE_GROUND;
            if (i + 1 < n) {
                const Portal& kept = _portals[n - 2 - i];
                const Portal* p = !std::isnan(kept.left[0]) ? &kept : lookUpPortal(query, i);
                if (!p) return -1;
                pl = p->left;
                pr = p->right;
                // Starting right on the first portal: it is already passed.
                if (i == 0) {
                    float t;
                    if (dtDistancePtSegSqr2D(apex, pl, pr, t) < dtSqr(0.001f)) continue;
                }
            } else {
                pl = pr = closestEnd;
            }
            const dtPolyRef next = i + 1 < n ? poly(i + 1) : 0;
            // Detour asks whether an edge is still the apex before the area test; both are pure,
            // so the cheaper area test goes first.
            if (dtTriArea2D(apex, right, pr) <= 0.0f) {
                if (dtTriArea2D(apex, left, pr) > 0.0f || dtVequal(apex, right)) {
                    right = pr;
                    rightRef = next;
                    rightType = toType;
                    rightIndex = i;
                } else {
                    if (!turn(left, leftIndex, leftRef, leftType)) return finish();
                    i = apexIndex;
                    continue;
                }
            }
            if (dtTriArea2D(apex, left, pl) >= 0.0f) {
                if (dtTriArea2D(apex, right, pl) < 0.0f || dtVequal(apex, left)) {
                    left = pl;
                    leftRef = next;
                    leftType = toType;
                    leftIndex = i;
                } else {
                    if (!turn(right, rightIndex, rightRef, rightType)) return finish();
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    out.append(closestEnd, DT_STRAIGHTPATH_END, 0);
    return finish();
}

int NavCornerFinder::straightPath(const NavCorridorState& corridor, const dtNavMeshQuery& query,
                                  uint64_t meshSerial, const float* start, const float* end, float* points,
                                  unsigned char* flags, unsigned int* refs, int maxPoints) {
    bool unchanged = false;
    sync(corridor, meshSerial, &unchanged);
    const int n = funnel(query, start, false, end, points, flags, refs, maxPoints);
    if (n >= 0) return n;
    int count = 0;
    query.findStraightPath(start, end, corridor.path, corridor.count, points, flags, refs, &count, maxPoints);
    return count;
}

int NavCornerFinder::straightPath(const NavCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                                  const float* start, const float* end, float* points, unsigned char* flags,
                                  unsigned int* refs, int maxPoints) {
    return straightPath(stateOf(corridor), query, meshSerial, start, end, points, flags, refs, maxPoints);
}

int NavCornerFinder::straightPath(const dtPathCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                                  const float* start, const float* end, float* points, unsigned char* flags,
                                  unsigned int* refs, int maxPoints) {
    return straightPath(stateOf(corridor), query, meshSerial, start, end, points, flags, refs, maxPoints);
}

int NavCornerFinder::corners(const NavCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                             float* verts, unsigned char* flags, unsigned int* refs, int maxCorners) {
    return corners(stateOf(corridor), query, meshSerial, verts, flags, refs, maxCorners);
}

int NavCornerFinder::corners(const dtPathCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                             float* verts, unsigned char* flags, unsigned int* refs, int maxCorners) {
    return corners(stateOf(corridor), query, meshSerial, verts, flags, refs, maxCorners);
}

int NavCornerFinder::corners(const NavCorridorState& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                             float* verts, unsigned char* flags, unsigned int* refs, int maxCorners) {
    bool unchanged = false;
    sync(corridor, meshSerial, &unchanged);
    const float* pos = corridor.pos;
    const float* target = corridor.target;
    const bool keep = maxCorners <= kKeptCorners;
    if (keep && unchanged && _haveLast && _lastMax == maxCorners && sameBits(pos, _lastPos) &&
        sameBits(target, _lastTarget)) {
        copyCorners(verts, flags, refs, _lastVerts, _lastFlags, _lastRefs, _lastCount);
        return _lastCount;
    }
    // Where the corridor saw its position inside its first polygon, the start needs no test.
    const bool inside = corridor.insideFirstOn && corridor.insideFirstOn == meshSerial;
    int n = funnel(query, pos, inside, target, verts, flags, refs, maxCorners);
    if (n < 0) {
        n = 0;
        query.findStraightPath(pos, target, corridor.path, corridor.count, verts, flags, refs, &n, maxCorners);
    }
    // Corners the agent already stands on are passed, unless they start an off-mesh link; an
    // off-mesh link ends what the agent can steer along.
    int skip = 0;
    while (skip < n && !(flags[skip] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(&verts[skip * 3], pos) <= dtSqr(kMinTargetDist))
        ++skip;
    if (skip > 0) {
        n -= skip;
        copyCorners(verts, flags, refs, verts + skip * 3, flags + skip, refs + skip, n);
    }
    for (int i = 0; i < n; ++i)
        if (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) {
            n = i + 1;
            break;
        }
    _haveLast = keep;
    if (!keep) return n;
    _lastMax = maxCorners;
    _lastCount = n;
    dtVcopy(_lastPos, pos);
    dtVcopy(_lastTarget, target);
    copyCorners(_lastVerts, _lastFlags, _lastRefs, verts, flags, refs, n);
    return n;
}

}  // namespace zz
