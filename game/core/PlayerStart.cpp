/*
 * Puts the player at this marker on waking: an existing one is moved, otherwise the template is
 * instantiated, and without a template only a log line is written.
 */
#include "game/core/PlayerStart.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

ZZ_DEFINE_COMPONENT(PlayerStart) { type.field("originalPlayerPrefab", &PlayerStart::originalPlayerPrefab); }

void PlayerStart::awake() {
    const zz::Vector3 at = transform().position();
    if (zz::GameObject* player = world().findWithTag("Player")) {
        // Only the position is set: a player already here keeps its rotation.
        player->transform().setPosition(at);
        return;
    }
    if (!originalPlayerPrefab) {
        zz::Log::write("PlayerStart " + gameObject().path() + ": the scene has no player and no player template is set");
        return;
    }
    originalPlayerPrefab->instantiate(world(), at, zz::math::identity());
}

}  // namespace game
