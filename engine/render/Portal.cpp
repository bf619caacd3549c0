/*
 * Ties a portal's rectangle and its two rooms to the world. While enabled it is listed with
 * RenderSystem, which reads its corners, open flag and rooms.
 */
#include "engine/render/Portal.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Room.h"

namespace zz {

ZZ_DEFINE_COMPONENT(Portal) {
    type.field("size", &Portal::_size);
    type.field("open", &Portal::_open);
    type.field("roomA", &Portal::_roomA);
    type.field("roomB", &Portal::_roomB);
}

void Portal::setRooms(Room* a, Room* b) {
    _roomA = a;
    _roomB = b;
}

void Portal::corners(Vector3 out[4]) const {
    // Half sizes put the object at the middle: size 1.2 x 2.2 gives local corners at x ±0.6 and y
    // ±1.1, in order round the rim.
    float w = _size.x * 0.5f, h = _size.y * 0.5f;
    const Vector3 local[4] = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
    for (int i = 0; i < 4; ++i) out[i] = transform().transformPoint(local[i]);
}

void Portal::onEnable() { world().system<RenderSystem>().add(this); }

void Portal::onDisable() {
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

}  // namespace zz
