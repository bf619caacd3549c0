// The bot's look deltas through the game's own look driver: whatever way the point lies (ahead,
// behind, above, below, either side), the deltas the bot would put on the look axes turn the
// body and camera onto it within a few frames and hold it there.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/bot/BotAim.h"
#include "game/core/MouseLook.h"
#include "tests/TestName.h"
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    zz::Vector3 point;  // from the eyes, which stand at the origin facing +z
    float sensitivity;
};

class BotAimTurns : public ::testing::TestWithParam<Case> {};

TEST_P(BotAimTurns, TheViewOntoAPointThroughTheLookDriver) {
    const Case& c = GetParam();
    zz::World world;
    zz::GameObject* body = world.createGameObject("Body");
    zz::GameObject* camera = world.createGameObject("Camera", &body->transform());
    game::MouseLook look;
    look.XSensitivity = look.YSensitivity = c.sensitivity;
    look.Init(body->transform(), camera->transform());
    const game::BotAim aim(c.sensitivity, c.sensitivity);
    const zz::Vector3 eye(0.0f);
    // At 6 degrees a frame the farthest turn, half a circle, takes 30 frames.
    for (int frame = 0; frame < 40; ++frame) {
        float x = 0.0f, y = 0.0f;
        aim.toward(eye, camera->transform().forward(), c.point, 6.0f, x, y);
        look.LookRotation(body->transform(), camera->transform(), x, y);
    }
    EXPECT_LT(game::BotAim::error(eye, camera->transform().forward(), c.point), 0.5f);
    // Walking along the floor levels the view again and faces the way.
    for (int frame = 0; frame < 40; ++frame) {
        float x = 0.0f, y = 0.0f;
        aim.alongFloor(camera->transform().forward(), zz::Vector3(-1, 0, 0), 6.0f, x, y);
        look.LookRotation(body->transform(), camera->transform(), x, y);
    }
    EXPECT_LT(game::BotAim::error(eye, camera->transform().forward(), zz::Vector3(-1, 0, 0)), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, BotAimTurns,
    ::testing::Values(Case{"ahead right", {3, 0, 4}, 2.0f}, Case{"behind", {0.1f, 0, -5}, 2.0f},
                      Case{"above left", {-2, 3, 1}, 2.0f}, Case{"below", {0, -1.5f, 1}, 2.0f},
                      Case{"left at another sensitivity", {-4, 0.5f, 0}, 0.7f}),
    [](const auto& info) { return zztest::testName(info.param.name); });

}  // namespace
