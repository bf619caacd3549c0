/*
 * Switches the direct children of its object on and off by their distance to a player, which it
 * looks up by tag when it holds none.
 */
#include "game/core/ObjectManager.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

ZZ_DEFINE_COMPONENT(ObjectManager) {
    type.field("_distance", &ObjectManager::_distance).range(0, 100000);
    type.field("player", &ObjectManager::player);
}

void ObjectManager::update() {
    // The handle reads null once its target is destroyed, so a player made later is picked up
    // here.
    if (!player) {
        zz::GameObject* tagged = world().findWithTag("Player");
        player = tagged ? &tagged->transform() : nullptr;
    }
    const zz::Transform* target = player.get();
    if (!target) return;
    const zz::Vector3 at = target->position();
    const float reach = static_cast<float>(_distance);
    zz::Transform& self = transform();
    for (int i = 0; i < self.childCount(); ++i) {
        zz::Transform* child = self.child(i);
        if (!child) continue;
        const bool near = glm::distance(child->position(), at) <= reach;
        // setActive() is called only on a change.
        if (child->gameObject().activeSelf() != near) child->gameObject().setActive(near);
    }
}

}  // namespace game
