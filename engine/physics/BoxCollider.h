#pragma once
#include "engine/physics/Collider.h"

namespace zz {

// A box of `size` (local units, scaled by the object) around `center`.
class BoxCollider final : public Collider {
    ZZ_COMPONENT(BoxCollider, Collider)

    ShapeKind kind() const override { return ShapeKind::Box; }
    Vector3 center() const { return _center; }
    void setCenter(const Vector3& c);
    Vector3 size() const { return _size; }
    void setSize(const Vector3& s);

protected:
    ShapeDesc shapeDesc() const override;

private:
    Vector3 _center{0.0f};
    Vector3 _size{1.0f};
};

}  // namespace zz
