/*
 * Turns boxes, spheres, capsules and triangle lists into world-space triangles and gathers them in
 * meshes. Boxes index eight corners through a shared face table, while round shapes are described
 * as rings that a common lathe joins into a surface. Both end in addMesh, which places the
 * vertices, filters the triangles and settles their winding. The counts and bounds are worked out
 * from the stored indices on each call, so they follow whatever has been added so far.
 */
#include "engine/navigation/NavBuildInput.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace zz {

namespace {

// Counter-clockwise seen from outside in a +y up frame, so Recast sees the top as walkable.
const std::vector<uint32_t> kBoxFaces = {
    2, 6, 7, 2, 7, 3,  // +y
    0, 1, 5, 0, 5, 4,  // -y
    1, 3, 7, 1, 7, 5,  // +x
    0, 4, 6, 0, 6, 2,  // -x
    4, 5, 7, 4, 7, 6,  // +z
    0, 2, 3, 0, 3, 1,  // -z
};

// Bit 0 of the corner number picks the x side, bit 1 the y side and bit 2 the z side, so corner 5
// is (+x, -y, +z). kBoxFaces relies on this numbering.
std::vector<glm::vec3> boxCorners(const glm::vec3& center, const glm::vec3& half) {
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(center + glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                             (i & 4) ? half.z : -half.z));
    return corners;
}

// A closed surface of rings around the y axis: each ring is (height, radius); the first and
// last rings have radius 0 (the poles).
void addLathe(NavBuildInput& in, const std::vector<glm::vec2>& rings, int segments, const glm::mat4& world) {
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    for (const glm::vec2& r : rings)
        for (int s = 0; s < segments; ++s) {
            const float a = 6.2831853f * float(s) / float(segments);
            v.emplace_back(std::cos(a) * r.y, r.x, std::sin(a) * r.y);
        }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s) {
            // The modulo closes the ring: with 12 segments, s = 11 joins back to vertex 0. Rings
            // must run from bottom to top, or the faces would point inwards.
            const uint32_t a = uint32_t(r * segments + s), b = uint32_t(r * segments + (s + 1) % segments);
            const uint32_t c = a + segments, d = b + segments;
            // Lower ring to upper ring, wound so the outside faces out.
            idx.insert(idx.end(), {a, c, d, a, d, b});
        }
    in.addMesh(v, idx, world, true);
}

}  // namespace

void NavBuildInput::addBox(const glm::vec3& center, const glm::vec3& halfExtents,
                           const glm::quat& rotation) {
    // The corners are built around the origin so that the box turns about its own centre before it
    // is moved into place.
    addMesh(boxCorners(glm::vec3(0.0f), halfExtents), kBoxFaces,
            glm::translate(glm::mat4(1.0f), center) * glm::mat4_cast(rotation), true);
}

void NavBuildInput::addBox(const glm::mat4& world, const glm::vec3& center, const glm::vec3& halfExtents) {
    addMesh(boxCorners(center, halfExtents), kBoxFaces, world, true);
}

void NavBuildInput::addSphere(const glm::vec3& center, float radius) {
    std::vector<glm::vec2> rings;
    const int stacks = 8;
    for (int i = 0; i <= stacks; ++i) {
        // Runs from -90 to 90 degrees in steps of 22.5, which gives nine rings with the equator at
        // i = 4.
        const float a = 3.14159265f * float(i) / float(stacks) - 1.5707963f;
        rings.emplace_back(std::sin(a) * radius, std::cos(a) * radius);
    }
    // Rounded angles leave a tiny radius at the poles; an exact zero makes each pole ring one
    // point and closes the surface.
    rings.front().y = rings.back().y = 0.0f;
    addLathe(*this, rings, 12, glm::translate(glm::mat4(1.0f), center));
}

void NavBuildInput::addCapsule(const glm::mat4& world, const glm::vec3& center, float radius,
                               float height, int axis) {
    // Half the straight part between the caps: height 2 and radius 0.5 give 0.5, so the tips lie
    // at ±1. A height below twice the radius gives 0, a plain sphere that keeps its radius.
    const float half = std::max(height * 0.5f - radius, 0.0f);
    std::vector<glm::vec2> rings;
    const int capStacks = 4;
    for (int i = 0; i <= capStacks; ++i) {
        const float a = 1.5707963f * float(i) / float(capStacks) - 1.5707963f;
        rings.emplace_back(-half + std::sin(a) * radius, std::cos(a) * radius);
    }
    for (int i = 0; i <= capStacks; ++i) {
        const float a = 1.5707963f * float(i) / float(capStacks);
        rings.emplace_back(half + std::sin(a) * radius, std::cos(a) * radius);
    }
    rings.front().y = rings.back().y = 0.0f;
    // The lathe runs along y; turn it onto the capsule's axis.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), center);
    // Takes +y to +x, and the turn below takes +y to +z. Other axis values leave the capsule along
    // y.
    if (axis == 0) local = local * glm::mat4_cast(glm::angleAxis(-1.5707963f, glm::vec3(0, 0, 1)));
    if (axis == 2) local = local * glm::mat4_cast(glm::angleAxis(1.5707963f, glm::vec3(1, 0, 0)));
    addLathe(*this, rings, 12, world * local);
}

void NavBuildInput::addMesh(const std::vector<glm::vec3>& vertices,
                            const std::vector<uint32_t>& indices, const glm::mat4& world,
                            bool solid) {
    Mesh mesh;
    mesh.solid = solid;
    mesh.vertices.reserve(vertices.size());
    for (const glm::vec3& v : vertices) mesh.vertices.push_back(glm::vec3(world * glm::vec4(v, 1)));
    // Drop triangles that point outside the vertex list rather than read past it.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        // Vertices of dropped triangles stay in the list, so the remaining indices need no
        // renumbering.
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() ||
            indices[i + 2] >= vertices.size())
            continue;
        mesh.indices.insert(mesh.indices.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    // A mirroring matrix flips the winding; flip it back so walkable tops stay walkable.
    if (glm::determinant(glm::mat3(world)) < 0)
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    meshes.push_back(std::move(mesh));
}

// Meshes without triangles still count as empty, and doorways play no part.
bool NavBuildInput::empty() const { return triangleCount() == 0; }

size_t NavBuildInput::triangleCount() const {
    size_t n = 0;
    for (const Mesh& m : meshes) n += m.indices.size() / 3;
    return n;
}

void NavBuildInput::bounds(glm::vec3& min, glm::vec3& max) const {
    // Starts inside out so that the first vertex replaces both ends. Without triangles it stays
    // that way, min above max, so check empty() first.
    min = glm::vec3(std::numeric_limits<float>::max());
    max = glm::vec3(-std::numeric_limits<float>::max());
    for (const Mesh& m : meshes)
        for (uint32_t i : m.indices) {
            // Going through the indices keeps vertices that no triangle uses from stretching the
            // box.
            min = glm::min(min, m.vertices[i]);
            max = glm::max(max, m.vertices[i]);
        }
}

}  // namespace zz
