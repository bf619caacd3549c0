#pragma once
// Where a level's player begins: in the earliest start-up phase the player (the object tagged
// "Player") is moved to this marker, or, when the scene has none, made here from the player
// template. The movement controller puts a saved checkpoint over this later, in its own start.
#include "engine/core/Behaviour.h"
#include <memory>

namespace zz {
class Prefab;
}

namespace game {

class PlayerStart : public zz::Behaviour {
    ZZ_COMPONENT(PlayerStart, zz::Behaviour)

protected:
    void awake() override;

private:
    std::shared_ptr<zz::Prefab> originalPlayerPrefab;
};

}  // namespace game
