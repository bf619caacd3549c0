/*
 * Holds a capsule's dimensions and hands them on, unscaled, as a ShapeDesc. Each setter compares
 * first and calls shapeChanged() only for a real change, so assigning the same value again costs
 * nothing.
 */
#include "engine/physics/CapsuleCollider.h"
#include "engine/core/Fields.h"
#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(CapsuleCollider) {
    type.field("center", &CapsuleCollider::_center);
    type.field("radius", &CapsuleCollider::_radius).range(0.0f, 1e6f);
    type.field("height", &CapsuleCollider::_height).range(0.0f, 1e6f);
    type.field("direction", &CapsuleCollider::_direction).range(0.0f, 2.0f);
}

void CapsuleCollider::setCenter(const Vector3& c) {
    if (c == _center) return;  // the same shape: nothing to rebuild
    _center = c;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    if (r == _radius) return;  // the same shape: nothing to rebuild
    _radius = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    if (h == _height) return;  // the same shape: nothing to rebuild
    _height = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    // Out-of-range axes go to the nearest end, so 5 is stored as 2 and -1 as 0. The comparison
    // comes after clamping, so passing 5 to a capsule already on axis 2 rebuilds nothing.
    const int clamped = std::clamp(axis, 0, 2);
    if (clamped == _direction) return;
    _direction = clamped;
    shapeChanged();
}

ShapeDesc CapsuleCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.centre = _center;
    d.radius = _radius;
    d.height = _height;
    d.axis = _direction;
    return d;
}

}  // namespace zz
