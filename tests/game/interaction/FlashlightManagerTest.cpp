/*
 * Tests the player's flashlight: charging it from batteries, its HUD, the battery stock, and the
 * draining beam. The rig wires images, texts and sounds into the manager by hand, and the tests
 * then set its public fields, press input actions or send messages to the player. Messages act at
 * once, while the display catches up when a frame runs, so tests that read segments or the counter
 * run a frame first. Drain is switched off in the rig, and the one test about draining turns it
 * back on.
 */
#include "InteractionRig.h"
#include "engine/ui/Image.h"
#include <gtest/gtest.h>

using interactiontest::InteractionRig;
using interactiontest::makeLine;
using interactiontest::opacity;
using interactiontest::textOf;

namespace {

// The flashlight manager of the rig's player with its HUD: five segments, an icon, a counter,
// a light that does not drain (so one frame's numbers stay put) and both sounds.
struct FlashlightRig : InteractionRig {
    FlashlightRig() {
        auto image = [&](const char* name) { return world.createGameObject(name)->addComponent<zz::Image>(); };
        fl = flashlight;
        fl->_20percent = image("20%");
        fl->_40percent = image("40%");
        fl->_60percent = image("60%");
        fl->_80percent = image("80%");
        fl->_100percent = image("100%");
        fl->BatteryIcon = image("Battery Icon");
        fl->BatteryQuantity = world.createGameObject("Battery Counter")->addComponent<zz::Text>();
        fl->batteryInfo = makeLine(world, "Battery Info");
        fl->flashlightInfo = makeLine(world, "Flashlight Info");
        source = player->addComponent<zz::AudioSource>();
        fl->audio_source = source;
        fl->ChangeBattery = interactiontest::beep();
        fl->NoBattery = interactiontest::beep();
        fl->DecreaseSpeed = 0.0f;
        texts->b_NegativeUse = "No batteries";
        texts->b_NegativePickup = "Too many batteries";
        texts->b_Pickup = "Battery";
        texts->f_NegativeUse = "No flashlight";
        texts->f_Pickup = "Flashlight";
        frame();
    }
    // Counts the enabled segment images without looking at which ones they are, so a test sees how
    // many are lit but not their order.
    int litSegments() const {
        int n = 0;
        for (auto* s : {fl->_20percent.get(), fl->_40percent.get(), fl->_60percent.get(), fl->_80percent.get(),
                        fl->_100percent.get()})
            n += s->enabled() ? 1 : 0;
        return n;
    }
    game::FlashlightManager* fl = nullptr;
    zz::AudioSource* source = nullptr;
};

// One press of UseBattery: charge and stock before it, both after it, and whether the press leaves
// the empty-stock message on the interact line.
struct BatteryCase {
    const char* name;
    float health;
    float batteries;
    float healthAfter;
    float batteriesAfter;
    bool emptyMessage;
};

class BatteryChange : public ::testing::TestWithParam<BatteryCase> {};

TEST_P(BatteryChange, OnePressOfUseBattery) {
    const BatteryCase c = GetParam();
    FlashlightRig rig;
    rig.fl->hasFlashlight = true;
    rig.fl->health = c.health;
    rig.fl->battery_quantity = c.batteries;
    rig.press("UseBattery");
    EXPECT_FLOAT_EQ(rig.fl->health, c.healthAfter);
    EXPECT_FLOAT_EQ(rig.fl->battery_quantity, c.batteriesAfter);
    EXPECT_EQ(textOf(rig.interact) == "No batteries", c.emptyMessage);
}

// A battery adds 20, and a press is accepted up to a charge of 80, where 80 + 20 gives exactly
// 100. At 81 the sum would be 101, so neither charge nor stock moves. The message depends on the
// stock before the press: going from 1 to 0 succeeds silently, while starting at 0 reports it.
INSTANTIATE_TEST_SUITE_P(
    Flashlight, BatteryChange,
    ::testing::Values(BatteryCase{"LastBatteryAtSixtyGivesEightyWithoutTheEmptyMessage", 60, 1, 80, 0, false},
                      BatteryCase{"NoBatteryLeftGivesTheEmptyMessage", 50, 0, 50, 0, true},
                      BatteryCase{"AtEightyOneNothingHappens", 81, 3, 81, 3, false},
                      BatteryCase{"AtExactlyEightyItCharges", 80, 3, 100, 2, false},
                      BatteryCase{"AnEmptyLightTakesTwenty", 0, 2, 20, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the same stock through two presses. The first spends the last battery, 60 to 80, and
// must not complain although the stock is now 0; the second finds nothing to spend and does.
TEST(Flashlight, TheNextPressAfterTheLastBatteryReportsTheEmptyStock) {
    FlashlightRig rig;
    rig.fl->hasFlashlight = true;
    rig.fl->health = 60;
    rig.fl->battery_quantity = 1;
    rig.press("UseBattery");
    EXPECT_NE(textOf(rig.interact), "No batteries");
    rig.frame();
    rig.press("UseBattery");
    EXPECT_EQ(textOf(rig.interact), "No batteries");
    rig.frame();
    // Setting the text is not enough for the player to see it, so the line's canvas group must
    // have become visible too.
    EXPECT_GT(opacity(rig.interact), 0.0f);
}

// Two batteries are in stock and the charge is low, so the missing flashlight is the one thing
// that can hold the charge at 10.
TEST(Flashlight, WithoutTheFlashlightUseBatteryDoesNothingAndTheLightRefuses) {
    FlashlightRig rig;
    rig.fl->health = 10;
    rig.fl->battery_quantity = 2;
    rig.press("UseBattery");
    EXPECT_FLOAT_EQ(rig.fl->health, 10);
    rig.press("Flashlight");
    EXPECT_EQ(textOf(rig.interact), "No flashlight");
    // The message is handled inside the call, so the flag and the pick-up text are checked without
    // running a frame.
    rig.player->sendMessage("HasFlashlight");
    EXPECT_TRUE(rig.fl->hasFlashlight);
    EXPECT_EQ(textOf(rig.interact), "Flashlight");
}

// The icon counts as red when its green component is below one half.
struct SegmentCase {
    const char* name;
    float health;
    int segments;
    bool redIcon;
};

class ChargeDisplay : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(ChargeDisplay, SegmentsAndIconFollowTheCharge) {
    const SegmentCase c = GetParam();
    FlashlightRig rig;
    rig.fl->health = c.health;
    rig.frame();
    EXPECT_EQ(rig.litSegments(), c.segments);
    EXPECT_EQ(rig.fl->BatteryIcon->color().g < 0.5f, c.redIcon);
}

// The number of lit segments is the charge divided by 20 and rounded up: 19.9 gives 1, 20 still
// gives 1, and 20.5 gives 2. The icon uses a strict limit at 20, so 19.9 is red and 20 is not,
// although both light one segment.
INSTANTIATE_TEST_SUITE_P(Flashlight, ChargeDisplay,
                         ::testing::Values(SegmentCase{"Empty", 0, 0, true}, SegmentCase{"JustAboveEmpty", 0.5f, 1, true},
                                           SegmentCase{"NineteenPointNine", 19.9f, 1, true},
                                           SegmentCase{"ExactlyTwenty", 20, 1, false},
                                           SegmentCase{"JustAboveTwenty", 20.5f, 2, false},
                                           SegmentCase{"Sixty", 60, 3, false}, SegmentCase{"Eighty", 80, 4, false},
                                           SegmentCase{"Full", 100, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Flashlight, CounterReadsTheCountOverFive) {
    FlashlightRig rig;
    rig.frame();
    EXPECT_EQ(rig.fl->BatteryQuantity->text(), "0 / 5");
    rig.player->sendMessage("AddBattery");
    rig.player->sendMessage("AddBattery");
    rig.player->sendMessage("AddBattery");
    rig.frame();
    EXPECT_EQ(rig.fl->BatteryQuantity->text(), "3 / 5");
}

// Covers three ways the shown text can go stale: the count is set without a message, the text is
// overwritten while the count stays at 2, and the manager is given another Text to write to. A
// display that refreshed just on a changed count would fail the second step.
TEST(Flashlight, TheCounterFollowsEveryChangeOfTheCountAndOfItsText) {
    FlashlightRig rig;
    rig.fl->battery_quantity = 2.0f;  // set straight on the field, as a designer or a save would
    rig.frame();
    EXPECT_EQ(rig.fl->BatteryQuantity->text(), "2 / 5");
    rig.fl->BatteryQuantity->setText("overwritten");
    rig.frame();
    EXPECT_EQ(rig.fl->BatteryQuantity->text(), "2 / 5");
    rig.fl->battery_quantity = 1.0f;
    zz::Text* other = rig.world.createGameObject("Other Counter")->addComponent<zz::Text>();
    rig.fl->BatteryQuantity = other;
    rig.frame();
    EXPECT_EQ(other->text(), "1 / 5");
}

// The refused sixth battery leaves the count at 5 and replaces the pick-up text with the refusal.
// The flag is static and outlives the rig, so the destructor of InteractionRig clears it for the
// tests that follow.
TEST(Flashlight, ASixthBatteryIsRefusedAndFiveIsFlagged) {
    FlashlightRig rig;
    for (int i = 0; i < 5; ++i) rig.player->sendMessage("AddBattery");
    EXPECT_EQ(textOf(rig.interact), "Battery");
    rig.frame();
    EXPECT_TRUE(game::FlashlightManager::five_battery);
    rig.player->sendMessage("AddBattery");
    EXPECT_FLOAT_EQ(rig.fl->battery_quantity, 5);
    EXPECT_EQ(textOf(rig.interact), "Too many batteries");
}

TEST(Flashlight, DrainsOnlyWhileTheBeamShinesThenDimsAndFlickers) {
    FlashlightRig rig;
    auto* light = rig.child("Main Camera/Flashlight")->getComponent<zz::Light>();
    rig.fl->lightSource = light;
    // At 10 units a second the charge of 30 should fall to about 20 in one lit second. The frame
    // run before the press shows that owning the flashlight does not drain it while the beam is
    // off.
    rig.fl->DecreaseSpeed = 10.0f;
    rig.fl->health = 30.0f;
    rig.fl->hasFlashlight = true;
    rig.frame();
    ASSERT_FALSE(light->isActiveAndEnabled());  // the controller starts with the beam off
    EXPECT_FLOAT_EQ(rig.fl->health, 30.0f);
    rig.press("Flashlight");
    ASSERT_TRUE(light->isActiveAndEnabled());
    ASSERT_TRUE(rig.fl->usingFlashlight);
    rig.frames(49);  // one second lit
    EXPECT_NEAR(rig.fl->health, 20.0f, 0.3f);
    // Below a quarter of the charge the beam flickers around its base and greys with the charge.
    EXPECT_NEAR(light->color().r, rig.fl->health / 100.0f, 0.01f);
    // The bounds start far outside the usable range so that the first sample replaces both. Their
    // spread over 20 frames shows the flicker, which a single reading could not.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20; ++i) {
        rig.frame();
        lo = std::min(lo, light->intensity());
        hi = std::max(hi, light->intensity());
    }
    EXPECT_GT(hi - lo, 0.2f);
    // These frames last longer than the remaining charge does, so an exact 0 shows that draining
    // stops there instead of going negative.
    rig.frames(150);
    EXPECT_FLOAT_EQ(rig.fl->health, 0.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(light->color().r, 0.0f);
}

}  // namespace
