// A dying tube burns at its own intensity most of the time, drops to its minimum share during
// stutters, always comes back, and flickers the same way again with the same seed.
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "game/core/FlickerLight.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

std::vector<float> flicker(uint64_t seed, int frames) {
    zz::World world;
    world.makeCurrent();
    zz::Random::seed(seed);
    const nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Tube", "components": [{"type": "Light", "fields": {"type": 1, "intensity": 0.8, "range": 6}},
                                      {"type": "FlickerLight", "fields": {"minimum": 0.25, "meanSteady": 0.5}}]}
    ])");
    zz::GameObject* tube = zz::ObjectSerializer::load(objects, world, nullptr, "flicker test", true).front();
    auto* light = tube->getComponent<zz::Light>();
    std::vector<float> seen;
    for (int i = 0; i < frames; ++i) {
        world.runFrame(0.02f);
        seen.push_back(light->intensity());
    }
    return seen;
}

TEST(FlickerLight, DropsToItsMinimumNowAndThenAndComesBackTheSameWayForTheSameSeed) {
    const std::vector<float> a = flicker(3, 1500);  // 30 s
    int dark = 0, lit = 0;
    for (float v : a) {
        if (v == 0.8f) ++lit;
        else if (v == 0.2f) ++dark;
        else ADD_FAILURE() << "an intensity between the two: " << v;
    }
    EXPECT_GT(dark, 0);
    EXPECT_GT(lit, dark);  // mostly burning
    EXPECT_EQ(flicker(3, 1500), a);
    EXPECT_NE(flicker(4, 1500), a);
}

}  // namespace
