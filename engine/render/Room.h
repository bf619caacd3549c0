#pragma once
#include "engine/core/Behaviour.h"
#include "engine/render/Mesh.h"

namespace zz {

// A room of the level for visibility: a box (centre and size in the object's space). A camera
// inside a room draws only the rooms it can see through open portals; objects wholly inside a
// room nobody can see are not drawn. Objects outside every room, or across a room's edge
// (walls between two rooms), are always drawn.
class Room final : public Behaviour {
    ZZ_COMPONENT(Room, Behaviour)

    Vector3 center() const { return _center; }
    void setCenter(const Vector3& c) { _center = c; }
    Vector3 size() const { return _size; }
    void setSize(const Vector3& s) { _size = s; }

    // The room's box in the world.
    Bounds worldBounds() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Vector3 _center{0.0f};
    Vector3 _size{4.0f, 3.0f, 4.0f};
};

}  // namespace zz
