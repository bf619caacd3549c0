#pragma once
// A model read from a glTF 2.0 file, converted to the engine's left-handed frame (+x right,
// +y up, +z forward) by mirroring x, which keeps a character's left on its left. Meshes,
// materials, textures and clips are shared by every object built from the model.
#include "engine/animation/AnimationClip.h"
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Material;
class Mesh;
class Texture2D;
struct TriangleMesh;

// One primitive of a glTF mesh: its triangles and the material it is drawn with.
struct ModelPrimitive {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
    // All primitives as one triangle soup, made on first request for mesh colliders.
    std::shared_ptr<TriangleMesh> collisionMesh() const;

private:
    mutable std::shared_ptr<TriangleMesh> _collision;
};

struct ModelSkin {
    std::string name;
    std::vector<int> joints;  // node indices, in the order of the vertices' joint numbers
    std::vector<Matrix4> inverseBindMatrices;
    int skeleton = -1;        // the node at the top of the joints, -1 when the file names none
};

struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1.0f};
    int mesh = -1;
    int skin = -1;
};

class Model : public Asset {
public:
    std::string file;  // the content name it was read from
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // the nodes of the scene that is shown, in file order
    std::vector<ModelMesh> meshes;
    std::vector<ModelSkin> skins;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Texture2D>> textures;
    std::vector<std::shared_ptr<AnimationClip>> clips;

    int findNode(std::string_view name) const;
    const ModelMesh* findMesh(std::string_view name) const;
    std::shared_ptr<const AnimationClip> findClip(std::string_view name) const;
    // The '/' path of a node from the model's top (the object built for the model is above it).
    std::string nodePath(int node) const;
    // Bytes held by the shared parts (vertex and index arrays, pictures, clip keys).
    size_t sharedBytes() const;
};

using ModelPtr = std::shared_ptr<const Model>;

}  // namespace zz
