#pragma once
#include <cstdint>
#include <glm/vec3.hpp>

namespace zz {

// The game's one uniform random source. Seeding it makes a run repeatable.
class Random {
public:
    static void seed(uint64_t seed);
    // The seed the game starts with when nobody seeds it.
    static constexpr uint64_t kDefaultSeed = 0x5a5a7e3du;
    // A digest of the generator's state (its next output, without drawing it): two runs whose
    // fingerprints differ will draw different numbers from here on.
    static uint64_t fingerprint();
    // Uniform in [min, max], both ends included.
    static float range(float min, float max);
    // Uniform in [min, max), the upper end excluded; returns min when max <= min.
    static int range(int min, int max);
    // Uniform in [0, 1].
    static float value();
    static glm::vec3 insideUnitSphere();
    static glm::vec3 onUnitSphere();
    // Uniform in [min, max) from a second stream seeded with the first, for choices that only
    // vary how things look or sound (which take of a groan): they leave the game's draws alone.
    static int variation(int min, int max);
};

}  // namespace zz
