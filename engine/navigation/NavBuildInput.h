#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace zz {

// The geometry a navigation mesh is baked from, in world space, independent of where it came
// from (physics colliders, a test, a tool). A mesh marked solid is a closed volume: nothing
// inside it can be walked on, so the baker fills its inside instead of leaving a hollow shell
// whose floor would become an unreachable island.
struct NavBuildInput {
    struct Mesh {
        std::vector<glm::vec3> vertices;
        std::vector<uint32_t> indices;  // three per triangle
        bool solid = false;
    };
    std::vector<Mesh> meshes;

    // A doorway: the floor inside this oriented box gets polygons of its own, which a door can
    // close to agents and open again without a rebake.
    struct Doorway {
        glm::vec3 center{0.0f};
        glm::vec3 halfExtents{0.5f};
        glm::quat rotation{1, 0, 0, 0};
    };
    std::vector<Doorway> doorways;

    // A solid oriented box (centre, half extents, rotation).
    void addBox(const glm::vec3& center, const glm::vec3& halfExtents,
                const glm::quat& rotation = glm::quat(1, 0, 0, 0));
    // A solid box of the given half extents around center in a frame placed by world
    // (rotation, scale and shear all apply).
    void addBox(const glm::mat4& world, const glm::vec3& center, const glm::vec3& halfExtents);
    // A solid sphere and a solid capsule (axis 0 = x, 1 = y, 2 = z; height end to end), as
    // closed triangle meshes a little inside the true surface.
    void addSphere(const glm::vec3& center, float radius);
    void addCapsule(const glm::mat4& world, const glm::vec3& center, float radius, float height, int axis);
    // A triangle mesh given in its own frame and placed by a world matrix.
    void addMesh(const std::vector<glm::vec3>& vertices, const std::vector<uint32_t>& indices,
                 const glm::mat4& world, bool solid);

    bool empty() const;
    size_t triangleCount() const;
    void bounds(glm::vec3& min, glm::vec3& max) const;
};

}  // namespace zz
