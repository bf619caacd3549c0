#pragma once
#include "engine/physics/Collider.h"

namespace zz {

// Static triangle geometry (level walls, floors, a baked copy of a skinned body). Never
// simulated as a moving solid; on a rigid body it follows the body's object.
class MeshCollider final : public Collider {
    ZZ_COMPONENT(MeshCollider, Collider)

    ShapeKind kind() const override { return ShapeKind::Mesh; }
    const std::shared_ptr<TriangleMesh>& sharedMesh() const { return _sharedMesh; }
    // The mesh may be replaced at run time; the collider rebuilds before the next query.
    void setSharedMesh(std::shared_ptr<TriangleMesh> mesh);

protected:
    ShapeDesc shapeDesc() const override;

private:
    std::shared_ptr<TriangleMesh> _sharedMesh;
};

}  // namespace zz
