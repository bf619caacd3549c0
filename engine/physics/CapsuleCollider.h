#pragma once
#include "engine/physics/Collider.h"

namespace zz {

// A capsule around `center`: `height` end to end along `direction` (0 = x, 1 = y, 2 = z).
class CapsuleCollider final : public Collider {
    ZZ_COMPONENT(CapsuleCollider, Collider)

    ShapeKind kind() const override { return ShapeKind::Capsule; }
    Vector3 center() const { return _center; }
    void setCenter(const Vector3& c);
    float radius() const { return _radius; }
    void setRadius(float r);
    float height() const { return _height; }
    void setHeight(float h);
    int direction() const { return _direction; }
    void setDirection(int axis);

protected:
    ShapeDesc shapeDesc() const override;

private:
    Vector3 _center{0.0f};
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

}  // namespace zz
