#pragma once
#include "engine/physics/Collider.h"

namespace zz {

// A sphere of `radius` around `center`; under scale the radius grows with the largest
// scale component.
class SphereCollider final : public Collider {
    ZZ_COMPONENT(SphereCollider, Collider)

    ShapeKind kind() const override { return ShapeKind::Sphere; }
    Vector3 center() const { return _center; }
    void setCenter(const Vector3& c);
    float radius() const { return _radius; }
    void setRadius(float r);

    // Where the physics shape sits: the centre through the object's full transform.
    Vector3 worldCenter() const;
    // The object's world position plus the centre scaled component-wise by the world scale,
    // without rotation; the game's perception rules measure spheres this way.
    Vector3 unrotatedWorldCenter() const;
    // The radius times the largest world-scale component.
    float worldRadius() const;

protected:
    ShapeDesc shapeDesc() const override;

private:
    Vector3 _center{0.0f};
    float _radius = 0.5f;
};

}  // namespace zz
