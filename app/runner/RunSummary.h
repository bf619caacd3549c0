#pragma once
#include <cstdint>
#include <string>

namespace zz {
class World;
}

namespace zz::app {

// A few lines for a person at the end of a headless run: the scene and how long it ran, every
// zombie with its current state and the state switches it remembers (time, from, to, why),
// and the player's health. Ends with a newline.
std::string runSummary(World& world, int64_t frames);

}  // namespace zz::app
