#include "engine/physics/BoxCollider.h"
#include "engine/core/Fields.h"

namespace zz {

ZZ_DEFINE_COMPONENT(BoxCollider) {
    type.field("center", &BoxCollider::_center);
    type.field("size", &BoxCollider::_size);
}

void BoxCollider::setCenter(const Vector3& c) {
    if (c == _center) return;  // the same shape: nothing to rebuild
    _center = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vector3& s) {
    if (s == _size) return;  // the same shape: nothing to rebuild
    _size = s;
    shapeChanged();
}

ShapeDesc BoxCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.centre = _center;
    d.size = _size;
    return d;
}

}  // namespace zz
