#pragma once
#include <string>

namespace zz {
class World;
}

namespace zz::app {

// A hash of everything the game's state is made of at this moment: the clock, the random
// generator, the preference store, and every live object with its transform (bit for bit) and
// every component's fields. Two runs with the same digest ended in the same state. Objects are
// taken in order of their paths, so the order in which they were made does not matter.
// Sixteen hexadecimal digits.
std::string worldStateHash(World& world);

}  // namespace zz::app
