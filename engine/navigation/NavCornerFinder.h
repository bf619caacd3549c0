#pragma once
#include <cstdint>
#include <vector>

class dtNavMeshQuery;
class dtPathCorridor;

namespace zz {

class NavCorridor;

// What the corner finder reads of a corridor.
struct NavCorridorState {
    const unsigned int* path = nullptr;
    int count = 0;
    const float* pos = nullptr;
    const float* target = nullptr;
    // Names the polygons (NavCorridor::pathVersion); 0 when unknown, and they are compared.
    uint64_t pathVersion = 0;
    // The mesh on which pos is known to lie inside path[0] seen from above; 0 when unknown.
    uint64_t insideFirstOn = 0;
};

// The corners of one agent's path, found every frame. Detour's straight-path search looks up
// the portal between every pair of polygons of the corridor on every call, which is most of
// what a walking agent costs. This keeps, from call to call: the portals of the corridor (its
// front changes as the agent walks, its far end stays), the path beyond the funnel's first
// corner (which no longer depends on where the agent stands), the corners of the polygon it
// stands on, where its end lies, and the last answer while the agent, its target and its
// corridor stay put. The results are Detour's own, to the bit: the same funnel over the same
// points with the same arithmetic, so agents walk exactly as they did through
// dtPathCorridor::findCorners. A path through an off-mesh connection or a partial tile-border
// portal, or one whose portals cannot be found, is handed to Detour as it is.
class NavCornerFinder {
public:
    // As dtPathCorridor::findCorners. meshSerial names the mesh the corridor lies on: portals
    // kept for another mesh are forgotten.
    int corners(const NavCorridorState& corridor, const dtNavMeshQuery& query, uint64_t meshSerial, float* verts,
                unsigned char* flags, unsigned int* refs, int maxCorners);
    int corners(const NavCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial, float* verts,
                unsigned char* flags, unsigned int* refs, int maxCorners);
    int corners(const dtPathCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial, float* verts,
                unsigned char* flags, unsigned int* refs, int maxCorners);
    // As dtNavMeshQuery::findStraightPath without crossings, through the corridor's path.
    int straightPath(const NavCorridorState& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                     const float* start, const float* end, float* points, unsigned char* flags, unsigned int* refs,
                     int maxPoints);
    int straightPath(const NavCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                     const float* start, const float* end, float* points, unsigned char* flags, unsigned int* refs,
                     int maxPoints);
    int straightPath(const dtPathCorridor& corridor, const dtNavMeshQuery& query, uint64_t meshSerial,
                     const float* start, const float* end, float* points, unsigned char* flags, unsigned int* refs,
                     int maxPoints);
    // Asks the processor for what the next call will read (a hint; nothing changes).
    void prefetch() const;

private:
    // Between two ground polygons; not looked up yet while left[0] is not a number.
    struct Portal {
        float left[3], right[3];
    };
    // Brings the kept polygons (stored from the path's end backwards) in line with the path.
    void sync(const NavCorridorState& corridor, uint64_t meshSerial, bool* unchanged);
    // Looks up the portal from the path's polygon i to polygon i + 1 and keeps it; null when the
    // polygons do not meet on the ground.
    const Portal* lookUpPortal(const dtNavMeshQuery& query, int i);
    bool startOnFirstPolygon(const dtNavMeshQuery& query, unsigned int ref, const float* pos, float* closest);
    int funnel(const dtNavMeshQuery& query, const float* start, bool startInside, const float* end, float* points,
               unsigned char* flags, unsigned int* refs, int maxPoints);

    uint64_t _meshSerial = 0;
    uint64_t _pathVersion = 0;         // of the polygons kept, when the corridor names them
    std::vector<unsigned int> _polys;  // the corridor's polygons, last first
    std::vector<Portal> _portals;      // _portals[k]: into the k-th polygon from the end
    int _count = 0;                    // polygons of the current path

    // The corners of the polygon the path starts on.
    unsigned int _startPoly = 0;
    int _startVertCount = 0;
    float _startVerts[6 * 3] = {};

    // The path's end on its last polygon, and what it was found from.
    bool _endKnown = false;
    unsigned int _endPoly = 0;
    float _endFrom[3] = {}, _endOn[3] = {};

    // The path beyond the funnel's first corner, with what it was found from.
    static constexpr int kTailPoints = 8;
    struct Tail {
        bool known = false;
        int fromEnd = 0;     // the corner's portal, counted from the path's end
        int startCount = 0;  // points written up to and with the corner
        int maxPoints = 0, count = 0;
        float apex[3] = {}, end[3] = {};
        float points[kTailPoints * 3] = {};  // points [startCount - 1, count)
        unsigned char flags[kTailPoints] = {};
        unsigned int refs[kTailPoints] = {};
    };
    Tail _tail;

    // The last corners found, with what they were found from.
    bool _haveLast = false;
    float _lastPos[3] = {}, _lastTarget[3] = {};
    int _lastMax = 0, _lastCount = 0;
    static constexpr int kKeptCorners = 8;
    float _lastVerts[kKeptCorners * 3] = {};
    unsigned char _lastFlags[kKeptCorners] = {};
    unsigned int _lastRefs[kKeptCorners] = {};
};

}  // namespace zz
