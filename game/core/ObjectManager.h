#pragma once
// Keeps only the nearby parts of a level alive: every frame each direct child of this object
// is active while it is at most `_distance` units from the player and inactive beyond.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"

namespace zz {
class Transform;
}

namespace game {

class ObjectManager : public zz::Behaviour {
    ZZ_COMPONENT(ObjectManager, zz::Behaviour)

protected:
    void update() override;

private:
    int _distance = 0;
    zz::Handle<zz::Transform> player;
};

}  // namespace game
