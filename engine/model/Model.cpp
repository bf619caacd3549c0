/*
 * Answers lookups on a loaded model by scanning its arrays in stored order, so the first of
 * several equal names wins and a miss gives -1 or null. The collision mesh is merged from a mesh's
 * primitives on the first call and kept, so later changes to the primitives do not show in it.
 */
#include "engine/model/Model.h"
#include "engine/physics/CollisionShapes.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace zz {

std::shared_ptr<TriangleMesh> ModelMesh::collisionMesh() const {
    if (_collision) return _collision;
    auto out = std::make_shared<TriangleMesh>();
    for (const ModelPrimitive& p : primitives) {
        const auto base = static_cast<uint32_t>(out->vertices.size());
        const auto& v = p.mesh->vertices();
        const auto& uv = p.mesh->uv();
        out->vertices.insert(out->vertices.end(), v.begin(), v.end());
        // Keeps uvs parallel to vertices: without the zero padding, the next primitive's uvs would
        // land on this one's vertices.
        if (uv.size() == v.size()) out->uvs.insert(out->uvs.end(), uv.begin(), uv.end());
        else out->uvs.insert(out->uvs.end(), v.size(), Vector2(0.0f));
        // Indices count from each primitive's own first vertex. After a first primitive of 4
        // vertices, index 2 of the second becomes 6.
        for (uint32_t i : p.mesh->triangles()) out->indices.push_back(base + i);
    }
    _collision = out;
    return _collision;
}

int Model::findNode(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

const ModelMesh* Model::findMesh(std::string_view name) const {
    for (const ModelMesh& m : meshes)
        if (m.name == name) return &m;
    return nullptr;
}

std::shared_ptr<const AnimationClip> Model::findClip(std::string_view name) const {
    for (const auto& c : clips)
        if (c->name == name) return c;
    return nullptr;
}

std::string Model::nodePath(int node) const {
    std::string path;
    // Climbs to the root, putting each parent's name in front: Hand under Arm under Root gives
    // "Root/Arm/Hand". A negative node gives an empty path.
    for (int at = node; at >= 0; at = nodes[static_cast<size_t>(at)].parent)
        path = path.empty() ? nodes[static_cast<size_t>(at)].name : nodes[static_cast<size_t>(at)].name + "/" + path;
    return path;
}

size_t Model::sharedBytes() const {
    // Counts elements in use, not vector capacity, and leaves out the merged collision mesh.
    size_t bytes = 0;
    for (const ModelMesh& m : meshes)
        for (const ModelPrimitive& p : m.primitives) {
            const Mesh& mesh = *p.mesh;
            bytes += mesh.vertices().size() * sizeof(Vector3) + mesh.normals().size() * sizeof(Vector3) +
                     mesh.uv().size() * sizeof(Vector2) + mesh.colors().size() * sizeof(Color) +
                     mesh.triangles().size() * sizeof(uint32_t) + mesh.boneWeights().size() * sizeof(BoneWeight) +
                     mesh.bindposes().size() * sizeof(Matrix4);
        }
    for (const auto& t : textures)
        if (t) bytes += t->rgba().size();
    for (const auto& c : clips)
        for (const BoneTrack& t : c->tracks)
            bytes += t.position.keys.size() * sizeof(Keyframe<Vector3>) + t.scale.keys.size() * sizeof(Keyframe<Vector3>) +
                     t.rotation.keys.size() * sizeof(Keyframe<Quaternion>);
    return bytes;
}

}  // namespace zz
