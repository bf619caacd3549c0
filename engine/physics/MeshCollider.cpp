/*
 * Describes a collider by its triangle mesh alone: shapeDesc() shares the mesh rather than copying
 * it, and setting another reports a shape change.
 */
#include "engine/physics/MeshCollider.h"
#include "engine/core/Fields.h"

namespace zz {

ZZ_DEFINE_COMPONENT(MeshCollider) { type.field("sharedMesh", &MeshCollider::_sharedMesh); }

void MeshCollider::setSharedMesh(std::shared_ptr<TriangleMesh> mesh) {
    _sharedMesh = std::move(mesh);
    shapeChanged();
}

ShapeDesc MeshCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Mesh;
    d.mesh = _sharedMesh;
    return d;
}

}  // namespace zz
