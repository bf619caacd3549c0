#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/render/Room.h"

namespace zz {

// An opening between two rooms (a doorway, a window): a rectangle of `size` (width, height)
// in the object's x-y plane, centred on it. Rooms are seen through it only while it is open
// (a door's script closes it with the door). When a room is not set, it is the room whose box
// holds the point a little in front of (roomA: behind) the opening.
class Portal final : public Behaviour {
    ZZ_COMPONENT(Portal, Behaviour)

    Vector2 size() const { return _size; }
    void setSize(const Vector2& s) { _size = s; }
    bool open() const { return _open; }
    void setOpen(bool open) { _open = open; }
    Room* roomA() const { return _roomA.get(); }
    Room* roomB() const { return _roomB.get(); }
    void setRooms(Room* a, Room* b);

    // The four corners in the world.
    void corners(Vector3 out[4]) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Vector2 _size{1.2f, 2.2f};
    bool _open = true;
    Handle<Room> _roomA, _roomB;
};

}  // namespace zz
