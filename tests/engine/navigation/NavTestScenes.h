#pragma once
#include "engine/navigation/NavBuildInput.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBaker.h"
#include <gtest/gtest.h>
#include <memory>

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

// Shortest horizontal distance from a point to the footprint of an axis-aligned box.
inline float distanceToFootprint(glm::vec3 p, glm::vec3 center, glm::vec3 half) {
    const float dx = std::max(std::abs(p.x - center.x) - half.x, 0.0f);
    const float dz = std::max(std::abs(p.z - center.z) - half.z, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace zz::navtest
