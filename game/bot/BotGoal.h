#pragma once
// One step of the way through a level for the bot that plays it. The level's script writes
// the steps, in order, as the children of an object named "Bot Route"; a marker's own
// position is where the bot stands to do its step, `target` is what the step is about:
//   "walk"   go to the marker
//   "take"   pick up `target` (flashlight, battery, key, card) by looking at it and using it
//   "open"   open the door `target` (the object with the door component) from the marker
//   "call"   use the call button `target` until the lift stands at `floor`
//   "ride"   stand at the marker inside the car and use its switch `target` until the car is at `floor`
//   "clear"  wake the wave whose trigger is `target` by walking to the marker, fight until it is cleared
//   "exit"   walk into `target`, the end of the level
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <string>

namespace zz {
class GameObject;
}

namespace game {

class BotGoal : public zz::Behaviour {
    ZZ_COMPONENT(BotGoal, zz::Behaviour)

    enum class Action { Walk, Take, Open, Call, Ride, Clear, Exit, Unknown };
    Action kind() const;

    std::string action = "walk";
    zz::Handle<zz::GameObject> target;
    int floor = 0;
};

}  // namespace game
