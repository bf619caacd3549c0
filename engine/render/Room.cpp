/*
 * Gives a room its world-space box and keeps it in the render system's list while enabled.
 */
#include "engine/render/Room.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace zz {

ZZ_DEFINE_COMPONENT(Room) {
    type.field("center", &Room::_center);
    type.field("size", &Room::_size);
}

Bounds Room::worldBounds() const {
    // The box takes half sizes, and abs() keeps them positive: a size of 4 or -4 along x gives an
    // extent of 2.
    return transformBounds({_center, glm::abs(_size) * 0.5f}, transform().localToWorldMatrix());
}

void Room::onEnable() { world().system<RenderSystem>().add(this); }

void Room::onDisable() {
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

}  // namespace zz
