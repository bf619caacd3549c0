#pragma once
#include "engine/navigation/NavBuildInput.h"
#include "engine/navigation/NavMeshData.h"
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace zz {

enum class NavPathStatus {
    Complete,  // the path ends at the destination
    Partial,   // the destination cannot be reached; the path ends as close to it as the mesh allows
    Invalid,   // there is no path (no mesh under the start or near the destination)
};

struct NavSampleHit {
    glm::vec3 position{0.0f};
    float distance = 0.0f;
};

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<glm::vec3> corners;  // start, turning points, end
    float length() const;
};

// A baked navigation mesh ready for queries: the Detour mesh, one query object and the filter
// that admits every area. Single-threaded like the rest of the engine.
class NavMesh {
public:
    static constexpr int kMaxPathPolys = 512;
    // Every walkable polygon carries kWalkFlag; a closed door adds kClosedFlag to the
    // polygons of its doorway (area kDoorwayArea), which the agents' filter refuses.
    static constexpr unsigned short kWalkFlag = 1;
    static constexpr unsigned short kClosedFlag = 2;
    static constexpr unsigned char kDoorwayArea = 1;

    // Builds the runtime mesh from baked bytes; null with a reason when the bytes are unusable.
    static std::unique_ptr<NavMesh> create(const NavMeshData& data, std::string* error = nullptr);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The nearest point on the mesh within maxDistance of point, in any area; nothing beyond it.
    std::optional<NavSampleHit> samplePosition(const glm::vec3& point, float maxDistance) const;

    // A whole path between two points, each snapped to the mesh within placementExtents().
    NavPath findPath(const glm::vec3& from, const glm::vec3& to) const;

    // How far a point may lie from the mesh and still count as on it (horizontal, vertical).
    glm::vec3 placementExtents() const;

    const NavBakeSettings& settings() const { return _settings; }
    int polygonCount() const { return _polygonCount; }
    size_t byteSize() const { return _byteSize; }
    // Distinguishes this mesh from earlier ones, so agents can tell their path went stale.
    uint64_t serial() const { return _serial; }
    // Paths agents computed on this mesh (each destination request counts once).
    uint64_t pathsComputed() const { return _pathsComputed; }
    void countPath() const { ++_pathsComputed; }

    dtNavMesh* detourMesh() const { return _mesh; }
    dtNavMeshQuery* query() const { return _query; }
    const dtQueryFilter* filter() const { return _filter.get(); }

    // Closes exactly the doorway polygons whose centre lies inside one of the boxes and opens
    // every other doorway polygon; a change counts in doorwaySerial().
    void setClosedDoorways(const std::vector<NavBuildInput::Doorway>& closed);
    uint64_t doorwaySerial() const { return _doorwaySerial; }
    int closedPolygonCount() const { return _closedPolygons; }

    // Finds the polygon nearest to point within extents; 0 when none. nearest gets the point on it.
    uint32_t nearestPoly(const glm::vec3& point, const glm::vec3& extents, glm::vec3* nearest) const;

private:
    NavMesh();
    dtNavMesh* _mesh = nullptr;
    dtNavMeshQuery* _query = nullptr;
    std::unique_ptr<dtQueryFilter> _filter;
    NavBakeSettings _settings;
    int _polygonCount = 0;
    size_t _byteSize = 0;
    uint64_t _serial = 0;
    mutable uint64_t _pathsComputed = 0;
    uint64_t _doorwaySerial = 0;
    int _closedPolygons = 0;
};

}  // namespace zz
