/*
 * Poses a mesh by its bones, either for drawing or as a baked copy. computeSkin() builds one
 * matrix per bind pose that takes a vertex straight to world space; collect() keeps them in _skin
 * for the draw items, while bakeMesh() uses its own list and leaves _skin alone. A mesh without
 * skinning takes a plain path and needs no skin matrices.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/QualitySettings.h"

namespace zz {

// _skin is left out because collect() rebuilds it from the mesh and the bones.
ZZ_DEFINE_COMPONENT(SkinnedMeshRenderer) {
    type.field("sharedMesh", &SkinnedMeshRenderer::_mesh);
    type.field("bones", &SkinnedMeshRenderer::_bones);
    type.field("rootBone", &SkinnedMeshRenderer::_rootBone);
}

// Needs a mesh; callers check first. The bind pose on the right acts first, taking the vertex into
// bone space, then the bone's matrix places it in the world.
void SkinnedMeshRenderer::computeSkin(std::vector<Matrix4>& out) const {
    const auto& bindposes = _mesh->bindposes();
    out.resize(bindposes.size());
    const Matrix4& self = transform().localToWorldMatrix();
    for (size_t i = 0; i < bindposes.size(); ++i) {
        Transform* bone = i < _bones.size() ? _bones[i].get() : nullptr;
        out[i] = (bone ? bone->localToWorldMatrix() : self) * bindposes[i];
    }
}

Bounds SkinnedMeshRenderer::bounds() const {
    if (!_mesh) return {transform().position(), Vector3(0.0f)};
    if (!_mesh->skinned()) return transformBounds(_mesh->bounds(), transform().localToWorldMatrix());
    // The box around the bones, grown by the mesh's own half size so the flesh stays inside.
    Vector3 lo(math::kMax), hi(math::kLowest);
    bool any = false;
    for (const auto& b : _bones) {
        if (!b) continue;
        lo = glm::min(lo, b->position());
        hi = glm::max(hi, b->position());
        any = true;
    }
    // With no live bone, lo and hi still hold their inverted start values, so the mesh's own box
    // is used.
    if (!any) return transformBounds(_mesh->bounds(), transform().localToWorldMatrix());
    float margin = glm::length(_mesh->bounds().extents) * 0.5f;
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3(margin)};
}

void SkinnedMeshRenderer::collect(std::vector<DrawItem>& out) {
    if (!_mesh) return;
    bool skinned = _mesh->skinned();
    if (skinned) computeSkin(_skin);
    // The box around the bones lets the renderer cull a posed body like any other draw.
    Bounds box = bounds();
    for (const auto& m : drawMaterials()) {
        if (!m) continue;
        DrawItem item;
        item.mesh = _mesh.get();
        item.material = m.get();
        item.layer = gameObject().layer();
        item.castShadows = _castShadows;
        item.bounds = box;
        item.hasBounds = true;
        if (skinned) {
            item.model = Matrix4(1.0f);  // the skin matrices already lead to world space
            // Points into _skin without copying, so the item's bones hold only until the next
            // collect() refills that vector.
            item.bones = _skin.data();
            item.boneCount = static_cast<int>(std::min<size_t>(_skin.size(), kMaxBones));
        } else {
            item.model = transform().localToWorldMatrix();
        }
        out.push_back(item);
    }
}

void SkinnedMeshRenderer::bakeMesh(Mesh& out) const {
    if (!_mesh) return;
    if (!_mesh->skinned()) {
        out.setVertices(_mesh->vertices());
        out.setNormals(_mesh->normals());
    } else {
        std::vector<Matrix4> skin;
        computeSkin(skin);
        Matrix4 toLocal = glm::inverse(transform().localToWorldMatrix());
        const auto& v = _mesh->vertices();
        const auto& n = _mesh->normals();
        const auto& w = _mesh->boneWeights();
        std::vector<Vector3> pos(v.size()), nor(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            // Blended from zero as a weighted sum: weights 0.75 and 0.25 on bones shifted by 0 and
            // 4 along x move the vertex by 1.
            Matrix4 m(0.0f);
            if (i < w.size()) {
                for (int k = 0; k < 4; ++k) {
                    size_t b = w[i].index[k];
                    if (w[i].weight[k] > 0.0f && b < skin.size()) m += skin[b] * w[i].weight[k];
                }
            } else {
                m = transform().localToWorldMatrix();
            }
            // Undoes the renderer's placement, so the result is in local space; a vertex beyond
            // the end of the weight list comes back where it was.
            m = toLocal * m;
            pos[i] = Vector3(m * Vector4(v[i], 1.0f));
            nor[i] = i < n.size() ? math::normalized(glm::mat3(m) * n[i]) : Vector3(0, 1, 0);
        }
        out.setVertices(std::move(pos));
        out.setNormals(std::move(nor));
    }
    out.setUv(_mesh->uv());
    out.setColors(_mesh->colors());
    out.setTriangles(_mesh->triangles());
}

}  // namespace zz
