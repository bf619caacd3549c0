#pragma once
// A doorway that can be shut to the navigation agents: the bake gives the floor inside this
// box polygons of their own, and while the component is enabled agents neither path nor walk
// through them. A door switches it with its state; opening it needs no rebake.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavBuildInput.h"

namespace zz {

class NavMeshObstacle : public Behaviour {
    ZZ_COMPONENT(NavMeshObstacle, Behaviour)

    Vector3 center() const { return _center; }
    void setCenter(const Vector3& c) { _center = c; }
    Vector3 size() const { return _size; }  // [Units: m] the doorway, floor to lintel
    void setSize(const Vector3& s) { _size = s; }

    // The box in world space, as the bake and the closing see it.
    NavBuildInput::Doorway doorway() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Vector3 _center{0.0f, 1.0f, 0.0f};
    Vector3 _size{1.0f, 2.0f, 0.4f};
};

}  // namespace zz
