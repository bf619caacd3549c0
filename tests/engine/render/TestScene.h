#pragma once
// A small lit scene for the window tests: floor, a red box in the middle, other primitives,
// a bent skinned limb, a blood burst, two lights, fog and a camera with a blood pass.
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace zz {
class Camera;
class GameObject;
class Material;
class Mesh;
class World;
}  // namespace zz

namespace zz::rendertest {

struct SceneParts {
    Camera* camera = nullptr;
    GameObject* box = nullptr;
    GameObject* sun = nullptr;
    GameObject* lamp = nullptr;
    GameObject* limb = nullptr;
    GameObject* limbTip = nullptr;
    GameObject* blood = nullptr;
    std::shared_ptr<Material> bloodMaterial;
};

// The camera at (0, 1.6, -6) looking along +z, pitched down a little.
SceneParts buildTestScene(World& world, float bloodAmount);

// A cylinder 2 high with two bones: the lower half follows the first bone (at the bottom),
// the upper half the second (at the middle), blended around the middle.
std::shared_ptr<Mesh> createLimbMesh();

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
    glm::ivec3 at(int x, int yFromTop) const;
    // A screen point (pixels from the bottom-left, as cameras give them).
    glm::ivec3 atScreen(const Vector3& screenPoint) const;
};
bool readPng(const std::string& path, Picture& out);

std::string outputPath(const std::string& name);

}  // namespace zz::rendertest
