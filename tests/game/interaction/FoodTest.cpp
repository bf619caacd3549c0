/*
 * Checks that food refreshes its own Interactable flag from the player's health, and that harmful
 * food is left alone.
 */
#include "InteractionRig.h"
#include "game/interaction/Food.h"
#include <gtest/gtest.h>

using interactiontest::InteractionRig;

namespace {

// The expected flag after one update, for a given player health.
struct FoodCase {
    const char* name;
    float health;
    bool interactable;
};

class WholesomeFood : public ::testing::TestWithParam<FoodCase> {};

TEST_P(WholesomeFood, IsRefusedOnlyAtFullHealth) {
    const FoodCase c = GetParam();
    InteractionRig rig;
    auto* food = rig.placeAhead<game::Food>("Meat", "Food", 5.0f);
    // Starts from the opposite of the expected value, so the test passes just when the update has
    // written the flag.
    food->Interactable = !c.interactable;
    rig.character->setHealth(c.health);
    // The food reads the player's health in its own update, before the manager's clamp.
    rig.world.runFrame(InteractionRig::kFrame);
    EXPECT_EQ(food->Interactable, c.interactable);
}

// The limit is full health itself with no margin: 99.99 is already enough to make the food usable.
INSTANTIATE_TEST_SUITE_P(Food, WholesomeFood,
                         ::testing::Values(FoodCase{"Full", 100.0f, false}, FoodCase{"AHairBelowFull", 99.99f, true},
                                           FoodCase{"Hurt", 40.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Food, HarmfulFoodKeepsItsDesignerValue) {
    InteractionRig rig;
    auto* food = rig.placeAhead<game::Food>("Rotten Meat", "Food", 5.0f);
    food->Harmful = true;
    food->Interactable = true;
    rig.frames(2);
    EXPECT_TRUE(food->Interactable);
}

}  // namespace
