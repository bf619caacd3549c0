/*
 * Tests the key counter and the HUD line that announces keys and the elevator card. Pick-ups come
 * in by direct calls or by messages to the player, and time is then advanced in frames to watch
 * the line stay and fade.
 */
#include "InteractionRig.h"
#include <gtest/gtest.h>

using interactiontest::InteractionRig;
using interactiontest::opacity;
using interactiontest::textOf;

namespace {

// Runs frames for about `seconds` of game time.
void run(InteractionRig& rig, float seconds) { rig.frames(static_cast<int>(seconds / InteractionRig::kFrame + 0.5f)); }

TEST(KeyManager, EachKeyMessageShowsForTwoSecondsFromItsOwnPickUp) {
    InteractionRig rig;
    rig.texts->k_Pickup = "Picked up a key";
    rig.keys->AddKey();
    run(rig, 1.0f);
    rig.keys->AddKey();
    run(rig, 1.5f);  // 2.5 s after the first, 1.5 s after the second
    EXPECT_EQ(rig.keys->Keys, 2);
    EXPECT_TRUE(rig.keys->HasKey);
    EXPECT_TRUE(rig.keys->hasKeyText());
    EXPECT_GT(opacity(rig.keyPicked), 0.99f);
    // Now 2.1 s after the second key, so its own two seconds are over. The flag drops first and
    // the line needs the following 1.1 s to fade.
    run(rig, 0.6f);
    EXPECT_FALSE(rig.keys->hasKeyText());
    run(rig, 1.1f);
    EXPECT_LT(opacity(rig.keyPicked), 0.01f);
}

TEST(KeyManager, TheCardShowsItsOwnLineAndCountsNoKey) {
    InteractionRig rig;
    rig.keys->AddCard();
    rig.frame();
    EXPECT_EQ(textOf(rig.keyPicked), "Picked up a Elevator Card!");
    EXPECT_EQ(rig.keys->Keys, 0);
    EXPECT_FALSE(rig.keys->HasKey);
    EXPECT_TRUE(rig.keys->hasKeyText());
    run(rig, 2.1f);
    EXPECT_FALSE(rig.keys->hasKeyText());
}

TEST(KeyManager, ATextChangedBetweenPickUpsChangesOnlyTheSecondMessage) {
    InteractionRig rig;
    rig.texts->k_Pickup = "first";
    rig.player->sendMessage("AddKey");
    EXPECT_EQ(textOf(rig.keyPicked), "first");
    rig.texts->k_Pickup = "second";
    // A frame runs with the new text in place, to show that the update does not rewrite a message
    // already on screen.
    rig.frame();
    EXPECT_EQ(textOf(rig.keyPicked), "first");
    rig.player->sendMessage("AddKey");
    EXPECT_EQ(textOf(rig.keyPicked), "second");
}

// The count goes 1, 0, -1, and HasKey is false at -1, so it means more than zero and not merely
// different from zero.
TEST(KeyManager, RemovingKeysHasNoLowerBound) {
    InteractionRig rig;
    rig.keys->AddKey();
    rig.keys->RemoveKey();
    rig.keys->RemoveKey();
    rig.frame();
    EXPECT_EQ(rig.keys->Keys, -1);
    EXPECT_FALSE(rig.keys->HasKey);
}

}  // namespace
