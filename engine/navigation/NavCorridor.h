#pragma once
#include <cstdint>
#include <memory>

namespace zz {

class NavMesh;

// One agent's way over the mesh: where it stands, where it goes, and the polygons between
// them from its own to the target's. It keeps them as Detour's path corridor does and changes
// them with the same queries and the same arithmetic, to the bit, so agents walk as they would
// through dtPathCorridor. One thing differs: a step that stays inside the polygon the agent
// stands on, the usual one on a coarse mesh, is taken without Detour's surface search, whose
// answer there is known beforehand (the target itself, that polygon alone visited), and on a
// polygon whose surface is level the height is the level's own, which is what Detour's height
// query works out there.
class NavCorridor {
public:
    static constexpr int kMaxPath = 512;

    NavCorridor();

    // Stands at pos on polygon ref with nowhere to go.
    void reset(uint32_t ref, const float* pos);
    // A new path to target over path[0, count); the position stays.
    void setCorridor(const float* target, const uint32_t* path, int count);
    // Moves along the surface towards npos as far as the walls let it, and follows the
    // polygons it crossed. False (nothing changed) when the search fails.
    bool movePosition(const float* npos, const NavMesh& mesh);
    // Drops the polygons up to one that a straight line from here towards next reaches.
    void optimizePathVisibility(const float* next, float range, const NavMesh& mesh);

    const float* pos() const { return _pos; }
    const float* target() const { return _target; }
    const uint32_t* path() const { return _path.get(); }
    int count() const { return _count; }
    uint32_t firstPoly() const { return _count ? _path[0] : 0; }
    // Changes whenever the polygons do (not the position): a reader may keep what it found
    // from them while this stays.
    uint64_t pathVersion() const { return _pathVersion; }
    // The serial of the mesh on which the position was last found inside the first polygon
    // (seen from above, by Detour's point-in-polygon test); 0 when not known.
    uint64_t insideFirstOn() const { return _insideFirstOn; }

private:
    // The polygon the corridor starts on, as the steps within it need it.
    struct FirstPolygon {
        uint64_t meshSerial = 0;  // 0: nothing kept
        uint32_t ref = 0;
        int vertCount = 0;
        bool level = false;  // every point of its surface at the same height, levelHeight
        float levelHeight = 0.0f;
        float verts[6 * 3] = {};
    };
    bool moveWithinFirstPolygon(const float* npos, const NavMesh& mesh);
    bool lookUpFirstPolygon(const NavMesh& mesh);
    void setCount(int count);

    float _pos[3] = {0, 0, 0};
    float _target[3] = {0, 0, 0};
    int _count = 0;
    // Whether the first polygon comes again further along; -1 when not looked at since the
    // polygons changed.
    int _firstRecurs = -1;
    uint64_t _insideFirstOn = 0;
    uint64_t _pathVersion = 0;
    FirstPolygon _first;
    std::unique_ptr<uint32_t[]> _path;
};

}  // namespace zz
