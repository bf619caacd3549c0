/*
 * Turns the mesh of the object's MeshFilter into draw items and a world box, looking the filter up
 * on each call so a swapped mesh counts at once.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"

namespace zz {

ZZ_DEFINE_COMPONENT(MeshRenderer) {}

Bounds MeshRenderer::bounds() const {
    auto* filter = getComponent<MeshFilter>();
    // Without a mesh the box has no size and sits at the object.
    if (!filter || !filter->mesh()) return {transform().position(), Vector3(0.0f)};
    return transformBounds(filter->mesh()->bounds(), transform().localToWorldMatrix());
}

void MeshRenderer::collect(std::vector<DrawItem>& out) {
    auto* filter = getComponent<MeshFilter>();
    if (!filter || !filter->mesh()) return;
    const Matrix4& model = transform().localToWorldMatrix();
    for (const auto& m : drawMaterials()) {
        if (!m) continue;
        // Each non-null material draws the whole mesh once; the item holds plain pointers and owns
        // neither.
        DrawItem item;
        item.mesh = filter->mesh().get();
        item.material = m.get();
        item.model = model;
        item.layer = gameObject().layer();
        item.castShadows = _castShadows;
        out.push_back(item);
    }
}

}  // namespace zz
