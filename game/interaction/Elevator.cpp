/*
 * Holds the car's current floor and tells from its animation player whether a ride is playing;
 * without a player, it never counts as moving.
 */
#include "game/interaction/Elevator.h"
#include "engine/animation/Animation.h"
#include "engine/core/Fields.h"

namespace game {

ZZ_DEFINE_COMPONENT(Elevator) { type.field("_currentFloor", &Elevator::_currentFloor); }

zz::Animation* Elevator::animation() const { return getComponent<zz::Animation>(); }

bool Elevator::moving() const {
    const zz::Animation* anim = animation();
    return anim && anim->isPlaying();
}

}  // namespace game
