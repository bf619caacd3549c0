// The route as the bot reads it from a scene: the steps in the order of the "Bot Route"
// object's children, a step with an action the bot does not know left out with a line naming
// it, and steps already done or on another floor than the player passed over.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/bot/BotGoal.h"
#include "game/bot/BotRoute.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

struct RouteScene {
    zz::World world;
    zz::GameObject* route = world.createGameObject("Bot Route");

    game::BotGoal* step(const char* name, const char* action, zz::Vector3 at, zz::GameObject* target = nullptr) {
        zz::GameObject* o = world.createGameObject(name, &route->transform());
        o->transform().setPosition(at);
        auto* goal = o->addComponent<game::BotGoal>();
        goal->action = action;
        goal->target = target;
        return goal;
    }
};

TEST(BotRoute, ReadsTheStepsInOrderAndLeavesOutAnUnknownActionNamingIt) {
    RouteScene scene;
    zz::GameObject* item = scene.world.createGameObject("Key");
    scene.step("01 Walk", "walk", {0, 0, 0});
    scene.step("02 Dance", "dance", {1, 0, 0});
    scene.step("03 Take", "take", {2, 0, 0}, item);
    game::BotRoute route;
    ASSERT_TRUE(route.load(scene.world));
    EXPECT_EQ(route.size(), 2u);
    const auto& log = zz::Log::lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("Bot Route/02 Dance") != std::string::npos && l.find("unknown action 'dance'") != std::string::npos;
    }));
    const zz::Vector3 feet(0, 0, 0);
    EXPECT_EQ(route.current(feet)->gameObject().name(), "01 Walk");
    route.advance();
    EXPECT_EQ(route.current(feet)->gameObject().name(), "03 Take");
    route.advance();
    EXPECT_EQ(route.current(feet), nullptr);
    EXPECT_TRUE(route.done());
}

TEST(BotRoute, PassesOverStepsDoneOrOnAnotherFloor) {
    RouteScene scene;
    zz::GameObject* taken = scene.world.createGameObject("Taken");
    zz::GameObject* waiting = scene.world.createGameObject("Waiting");
    scene.step("01 Take what is gone", "take", {0, 0, 0}, taken);
    scene.step("02 Below", "walk", {0, -4, 0});
    scene.step("03 Take here", "take", {0, 0, 2}, waiting);
    scene.world.destroyImmediate(taken);
    game::BotRoute route;
    ASSERT_TRUE(route.load(scene.world));
    EXPECT_EQ(route.current({0, 0.02f, 0})->gameObject().name(), "03 Take here");
    EXPECT_EQ(route.index(), 2u);
}

TEST(BotRoute, ASceneWithoutOneHasNoRoute) {
    zz::World world;
    game::BotRoute route;
    EXPECT_FALSE(route.load(world));
    EXPECT_TRUE(route.done());
}

}  // namespace
