/*
 * Turns a model's node tree into game objects in two passes. The first creates and poses an object
 * for each node reachable from the scene roots and records it by node index. The second adds
 * renderers, and must come after because a skin may name joints anywhere in the tree. Nodes
 * outside the scene keep a null entry.
 */
#include "engine/model/ModelBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace zz {

namespace {

// Works depth first, so a parent object exists before its children are attached. The out vector
// must already have one slot per model node.
void buildNode(const Model& model, int index, GameObject& parent, std::vector<GameObject*>& out) {
    const ModelNode& node = model.nodes[static_cast<size_t>(index)];
    GameObject* obj = parent.world().createGameObject(node.name, &parent.transform());
    obj->transform().setLocalPosition(node.position);
    obj->transform().setLocalRotation(node.rotation);
    obj->transform().setLocalScale(node.scale);
    out[static_cast<size_t>(index)] = obj;
    for (int c : node.children) buildNode(model, c, *obj, out);
}

void addRenderer(const Model& model, const ModelNode& node, const ModelPrimitive& prim, GameObject& obj,
                 const std::vector<GameObject*>& objects) {
    std::vector<std::shared_ptr<Material>> materials;
    if (prim.material) materials.push_back(prim.material);
    if (node.skin >= 0) {
        const ModelSkin& skin = model.skins[static_cast<size_t>(node.skin)];
        auto* r = obj.addComponent<SkinnedMeshRenderer>();
        r->setSharedMesh(prim.mesh);
        std::vector<Handle<Transform>> bones;
        // A joint without an object still gets a null entry: skipping it would shift the later
        // bones away from the vertices' joint numbers.
        for (int j : skin.joints) bones.emplace_back(objects[static_cast<size_t>(j)] ? &objects[static_cast<size_t>(j)]->transform() : nullptr);
        r->setBones(std::move(bones));
        // Without a named skeleton node the first joint serves as root bone, so such a skin needs
        // at least one joint.
        const int top = skin.skeleton >= 0 ? skin.skeleton : skin.joints.front();
        if (GameObject* t = objects[static_cast<size_t>(top)]) r->setRootBone(&t->transform());
        if (!materials.empty()) r->setSharedMaterials(materials);
        return;
    }
    obj.addComponent<MeshFilter>()->setMesh(prim.mesh);
    auto* r = obj.addComponent<MeshRenderer>();
    if (!materials.empty()) r->setSharedMaterials(materials);
}

}  // namespace

std::vector<GameObject*> buildModel(const Model& model, GameObject& root) {
    std::vector<GameObject*> objects(model.nodes.size(), nullptr);
    for (int r : model.roots) buildNode(model, r, root, objects);
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& node = model.nodes[i];
        if (!objects[i] || node.mesh < 0) continue;
        const ModelMesh& mesh = model.meshes[static_cast<size_t>(node.mesh)];
        for (size_t k = 0; k < mesh.primitives.size(); ++k) {
            GameObject* target = objects[i];
            // For a node "Body" with three primitives, k = 1 and 2 create "Body 1" and "Body 2"
            // below it. These extra objects are not in the returned vector, which stays indexed by
            // node.
            if (k > 0) target = root.world().createGameObject(node.name + " " + std::to_string(k), &objects[i]->transform());
            addRenderer(model, node, mesh.primitives[k], *target, objects);
        }
    }
    return objects;
}

}  // namespace zz
