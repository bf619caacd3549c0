/*
 * Draws numbers from two separate generators: one for the game's results, one for variation().
 * seed() resets both from one value, and variation() never advances the first, so cosmetic choices
 * leave the game's sequence and fingerprint() unchanged.
 */
#include "engine/core/Random.h"
#include <cmath>
#include <random>

namespace zz {

namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(Random::kDefaultSeed);
    return e;
}
std::mt19937_64& variationEngine() {
    // Matches what seed() derives from kDefaultSeed, so seeding with the default equals not
    // seeding at all.
    static std::mt19937_64 e(0x5a5a7e3du ^ 0x9e3779b97f4a7c15ull);
    return e;
}
// 24 random bits mapped onto [0, 1] so that both ends can come out.
float unitClosed() {
    constexpr uint64_t kSteps = (1u << 24) - 1;
    return static_cast<float>(engine()() % (kSteps + 1)) / static_cast<float>(kSteps);
}
}  // namespace

void Random::seed(uint64_t seed) {
    engine().seed(seed);
    variationEngine().seed(seed ^ 0x9e3779b97f4a7c15ull);
}

int Random::variation(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1: (0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(variationEngine());
}

uint64_t Random::fingerprint() {
    // Draws from a copy, so the real generator does not advance.
    std::mt19937_64 copy = engine();
    return copy();
}

float Random::range(float min, float max) { return min + (max - min) * unitClosed(); }

int Random::range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine());
}

float Random::value() { return unitClosed(); }

// Three independent normal values favour no direction; near-zero vectors are redrawn because
// dividing by their length would be unreliable.
glm::vec3 Random::onUnitSphere() {
    std::normal_distribution<float> n;
    for (;;) {
        glm::vec3 v(n(engine()), n(engine()), n(engine()));
        float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (len > 1e-6f) return v / len;
    }
}

// A value of 0.125 gives radius 0.5, since the half-radius ball holds an eighth of the volume.
glm::vec3 Random::insideUnitSphere() {
    // Radius by the cube root keeps the points uniform over the ball's volume.
    return onUnitSphere() * std::cbrt(value());
}

}  // namespace zz
