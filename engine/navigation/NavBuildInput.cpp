#include "engine/navigation/NavBuildInput.h"
#include <algorithm>
#include <limits>

namespace zz {

void NavBuildInput::addBox(const glm::vec3& center, const glm::vec3& halfExtents,
                           const glm::quat& rotation) {
    Mesh box;
    box.solid = true;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner((i & 1) ? halfExtents.x : -halfExtents.x,
                         (i & 2) ? halfExtents.y : -halfExtents.y,
                         (i & 4) ? halfExtents.z : -halfExtents.z);
        box.vertices.push_back(center + rotation * corner);
    }
    // Counter-clockwise seen from outside in a +y up frame, so Recast sees the top as walkable.
    static const uint32_t faces[36] = {
        2, 6, 7, 2, 7, 3,  // +y
        0, 1, 5, 0, 5, 4,  // -y
        1, 3, 7, 1, 7, 5,  // +x
        0, 4, 6, 0, 6, 2,  // -x
        4, 5, 7, 4, 7, 6,  // +z
        0, 2, 3, 0, 3, 1,  // -z
    };
    box.indices.assign(faces, faces + 36);
    meshes.push_back(std::move(box));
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

bool NavBuildInput::empty() const { return triangleCount() == 0; }

size_t NavBuildInput::triangleCount() const {
    size_t n = 0;
    for (const Mesh& m : meshes) n += m.indices.size() / 3;
    return n;
}

void NavBuildInput::bounds(glm::vec3& min, glm::vec3& max) const {
    min = glm::vec3(std::numeric_limits<float>::max());
    max = glm::vec3(-std::numeric_limits<float>::max());
    for (const Mesh& m : meshes)
        for (uint32_t i : m.indices) {
            min = glm::min(min, m.vertices[i]);
            max = glm::max(max, m.vertices[i]);
        }
}

}  // namespace zz
