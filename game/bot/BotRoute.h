#pragma once
// The level's way through as the bot follows it: the ordered steps under the scene's
// "Bot Route" object. A step that is already done (the key taken, the door open, the wave
// cleared, the lift where it should be) or that lies on another floor than the player is
// passed over, so after a restart from a checkpoint the bot picks the way up where it stands.
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include <string>
#include <vector>

namespace zz {
class World;
}

namespace game {

class BotGoal;
class DynamicObject;
class Elevator;
class WaveTrigger;

class BotRoute {
public:
    // Reads the scene's steps; false (and an empty route) when it has none.
    bool load(zz::World& world);

    // The step to work on for a player standing at `feet`, or null when the route is done.
    BotGoal* current(const zz::Vector3& feet);
    // Leaves the current step behind.
    void advance();
    size_t index() const { return _next; }
    size_t size() const { return _goals.size(); }
    bool done() const { return _next >= _goals.size(); }

    static bool satisfied(const BotGoal& goal);
    static DynamicObject* doorOf(const BotGoal& goal);
    static Elevator* carOf(const BotGoal& goal);
    static WaveTrigger* waveOf(const BotGoal& goal);
    // A readable name of the step for the log: its marker's name.
    static std::string describe(const BotGoal& goal);

private:
    static bool elsewhere(const BotGoal& goal, const zz::Vector3& feet);

    std::vector<zz::Handle<BotGoal>> _goals;
    size_t _next = 0;
};

}  // namespace game
