// The menu's moving view: the camera circles its pivot at its radius, slowly, always looking
// at the pivot, and rises and sinks only by its sway.
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/core/ShowcaseCamera.h"
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

TEST(ShowcaseCamera, CirclesItsPivotSlowlyLookingAtIt) {
    zz::Time::setTimeScale(1.0f);
    zz::World world;
    world.makeCurrent();
    const nlohmann::json objects = nlohmann::json::parse(R"([{"name": "Camera", "components": [
      {"type": "ShowcaseCamera", "fields": {"pivot": [1, 1, 2], "radius": 5, "height": 1.7,
                                            "degreesPerSecond": 3, "swayHeight": 0.15}}]}])");
    zz::GameObject* cam = zz::ObjectSerializer::load(objects, world, nullptr, "camera test", true).front();
    const zz::Vector3 pivot(1.0f, 1.0f, 2.0f);
    const zz::Vector3 first = cam->transform().position();
    zz::Vector3 previous = first;
    for (int second = 1; second <= 20; ++second) {
        for (int i = 0; i < 50; ++i) world.runFrame(0.02f);
        const zz::Vector3 at = cam->transform().position();
        SCOPED_TRACE(second);
        EXPECT_NEAR(glm::length(glm::vec2(at.x - pivot.x, at.z - pivot.z)), 5.0f, 1e-3f);
        EXPECT_NEAR(at.y, 1.7f, 0.151f);
        // 3 degrees a second on a 5 m circle: about 26 cm a second, never a jump.
        EXPECT_NEAR(glm::length(glm::vec2(at.x - previous.x, at.z - previous.z)), 0.262f, 0.01f);
        const zz::Vector3 toPivot = glm::normalize(pivot - at);
        EXPECT_GT(glm::dot(cam->transform().forward(), toPivot), 0.9999f);
        previous = at;
    }
    EXPECT_GT(glm::length(previous - first), 2.0f);  // it has moved on round the circle
}
