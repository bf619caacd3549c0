/*
 * Keeps a sphere's centre and radius in the object's local space, reports real changes through
 * shapeChanged, and works out world-space values from the transform on request.
 */
#include "engine/physics/SphereCollider.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include <cmath>

namespace zz {

ZZ_DEFINE_COMPONENT(SphereCollider) {
    type.field("center", &SphereCollider::_center);
    type.field("radius", &SphereCollider::_radius).range(0.0f, 1e6f);
}

void SphereCollider::setCenter(const Vector3& c) {
    if (c == _center) return;  // the same shape: nothing to rebuild
    _center = c;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    if (r == _radius) return;  // the same shape: nothing to rebuild
    _radius = r;
    shapeChanged();
}

Vector3 SphereCollider::worldCenter() const { return transform().transformPoint(_center); }

Vector3 SphereCollider::unrotatedWorldCenter() const {
    // With position (5, 0, 0), scale 2 and centre (1, 0, 0) this gives (7, 0, 0), however the
    // object is turned.
    return transform().position() + _center * transform().lossyScale();
}

float SphereCollider::worldRadius() const {
    const Vector3 s = transform().lossyScale();
    // Mirrored axes count by size: radius 0.5 under scale (1, -3, 2) gives 1.5.
    return _radius * math::largestComponent(Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)));
}

ShapeDesc SphereCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.centre = _center;
    d.radius = _radius;
    return d;
}

}  // namespace zz
