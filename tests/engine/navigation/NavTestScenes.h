#pragma once
#include "engine/navigation/NavBuildInput.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBaker.h"
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace zz::navtest {

// A 20 x 20 m floor (top at y = 0) with a solid 4 x 2 x 4 m box in its middle.
inline NavBuildInput floorWithBox() {
    NavBuildInput in;
    in.addBox({0, -0.5f, 0}, {10, 0.5f, 10});
    in.addBox({0, 1, 0}, {2, 1, 2});
    return in;
}

inline NavBakeSettings testSettings() {
    NavBakeSettings s;
    s.agentRadius = 0.4f;
    s.agentHeight = 1.8f;
    s.maxClimb = 0.4f;
    s.tileSize = 64;
    return s;
}

inline std::unique_ptr<NavMesh> bake(const NavBuildInput& in, const NavBakeSettings& s = testSettings()) {
    NavBakeResult r = bakeNavMesh(in, s);
    EXPECT_TRUE(r.ok) << r.error;
    std::string error;
    auto mesh = NavMesh::create(r.data, &error);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

// A level to bake for the tests that walk agents' corridors against Detour's.
struct Level {
    std::string name;
    NavBuildInput input;
    int tileSize;  // cells; small tiles put tile borders (partial portals) across the paths
};

inline void PrintTo(const Level& level, std::ostream* os) { *os << level.name; }

// A 40 x 40 m floor with a grid of pillars and two long walls, so paths turn often.
inline NavBuildInput pillars() {
    NavBuildInput in;
    in.addBox({0, -0.5f, 0}, {20, 0.5f, 20});
    for (int i = 0; i < 16; ++i)
        in.addBox({-15.0f + float(i % 4) * 10.0f, 1.5f, -15.0f + float(i / 4) * 10.0f}, {1, 1.5f, 1});
    in.addBox({-5, 1.5f, 5}, {8, 1.5f, 0.3f});
    in.addBox({6, 1.5f, -6}, {0.3f, 1.5f, 7});
    return in;
}

// A random point on the mesh within 19 m of the origin.
inline glm::vec3 randomPointOn(const NavMesh& mesh, std::mt19937& random) {
    std::uniform_real_distribution<float> u(-19.0f, 19.0f);
    for (;;) {
        glm::vec3 p;
        if (mesh.nearestPoly({u(random), 0, u(random)}, {2, 2, 2}, &p)) return p;
    }
}

// Detour's path between two points, snapped to the mesh: the polygons (their count in the
// result), the start polygon and the snapped ends. False when there is none.
struct FoundPath {
    dtPolyRef startRef = 0;
    glm::vec3 start{0.0f}, end{0.0f};
    int count = 0;
};
inline bool findPolys(const NavMesh& mesh, const glm::vec3& from, const glm::vec3& to, dtPolyRef* polys, int max,
                      FoundPath& found) {
    found.startRef = mesh.nearestPoly(from, {2, 2, 2}, &found.start);
    const dtPolyRef endRef = mesh.nearestPoly(to, {2, 2, 2}, &found.end);
    if (!found.startRef || !endRef) return false;
    found.count = 0;
    mesh.query()->findPath(found.startRef, endRef, &found.start.x, &found.end.x, mesh.filter(), polys, &found.count, max);
    return found.count > 0;
}

// Shortest horizontal distance from a point to the footprint of an axis-aligned box.
inline float distanceToFootprint(glm::vec3 p, glm::vec3 center, glm::vec3 half) {
    const float dx = std::max(std::abs(p.x - center.x) - half.x, 0.0f);
    const float dz = std::max(std::abs(p.z - center.z) - half.z, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace zz::navtest
