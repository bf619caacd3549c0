#pragma once
// How the trigger pick-ups find the player's selector and tell the player's collider apart.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/weapons/weaponselector.h"

namespace game::pickup {

inline weaponselector* findSelector(zz::World& world, zz::Handle<zz::GameObject>& player) {
    if (!player) player = world.find("Player");
    return player ? player->getComponent<weaponselector>() : nullptr;
}

// The selector that takes the pick-up, when the entering collider is the player's.
inline weaponselector* taker(zz::Collider& other, const zz::Handle<weaponselector>& selector) {
    if (!other.compareTag("Player")) return nullptr;
    return selector.get();
}

}  // namespace game::pickup
