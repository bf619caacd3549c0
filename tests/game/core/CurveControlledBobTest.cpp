/*
 * Checks the two play heads of the head bob, the curve they read and the events they set off. Each
 * GetVectorOffset call moves the horizontal head by speed x frame time and the vertical one by
 * twice that, wraps a head that has passed the curve's end, and fires the events crossed on the
 * way. No frame is run: the tests write the frame time into the clock of the current world, so
 * each step has a known length.
 */
#include "engine/core/AnimationCurve.h"
#include "engine/core/World.h"
#include "game/core/CurveControlledBob.h"
#include <gtest/gtest.h>

using game::CurveControlledBob;
using game::CurveControlledBobCallbackType;

namespace {

// The bob reads the frame time of the running world; tests set it directly.
class BobTest : public ::testing::Test {
protected:
    // The world must be current before a test asks for an offset, as the bob takes its frame time
    // from there. Initialize comes before the heads are used because it sets the end time at which
    // they wrap.
    void SetUp() override {
        world.makeCurrent();
        bob.Initialize();
    }
    void setFrameTime(float dt) { world.clock().deltaTime = dt; }

    zz::World world;
    CurveControlledBob bob;
};

}  // namespace

TEST_F(BobTest, TheDefaultCurveIsOneSineLikePeriodOverTwo) {
    const zz::AnimationCurve& c = bob.bobcurve();
    ASSERT_EQ(c.length(), 5);
    const float times[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
    const float values[] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(c[i].time, times[i]);
        EXPECT_FLOAT_EQ(c[i].value, values[i]);
        EXPECT_FLOAT_EQ(c[i].inSlope, 0.0f);
        EXPECT_FLOAT_EQ(c[i].outSlope, 0.0f);
    }
    // Halfway between the keys at 0 and 0.5; with flat slopes at both ends the curve passes
    // through the middle value there.
    EXPECT_FLOAT_EQ(c.evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(c.evaluate(-1.0f), 0.0f);
}

TEST_F(BobTest, InitializeTakesTheLastKeyAsEndTime) {
    EXPECT_FLOAT_EQ(bob.curveEndTime(), 2.0f);
    EXPECT_FLOAT_EQ(bob.xPlayHead(), 0.0f);
    EXPECT_FLOAT_EQ(bob.yPlayHead(), 0.0f);
}

TEST_F(BobTest, QuarterSecondAtSpeedTwoFromRest) {
    setFrameTime(0.25f);
    // The horizontal head moves 2 x 0.25 = 0.5, to the curve's peak of 1, which is scaled to 0.01.
    // The vertical head moves twice as far, to 1.0, where the curve is back at zero.
    zz::Vector3 offset = bob.GetVectorOffset(2.0f);
    EXPECT_FLOAT_EQ(bob.xPlayHead(), 0.5f);
    EXPECT_FLOAT_EQ(bob.yPlayHead(), 1.0f);
    EXPECT_FLOAT_EQ(offset.x, 0.01f);
    EXPECT_NEAR(offset.y, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(offset.z, 0.0f);
}

TEST_F(BobTest, SpeedZeroKeepsTheHeadsAndFiresNothing) {
    int fired = 0;
    bob.RegisterEventCallback(0.5f, [&] { ++fired; }, CurveControlledBobCallbackType::Vertical);
    // The vertical head is placed exactly on the event's time, so a test for equality alone would
    // fire it without any movement.
    bob.setPlayHeads(0.25f, 0.5f);
    setFrameTime(0.02f);
    zz::Vector3 offset = bob.GetVectorOffset(0.0f);
    EXPECT_FLOAT_EQ(bob.yPlayHead(), 0.5f);
    EXPECT_EQ(fired, 0);
    EXPECT_FLOAT_EQ(offset.x, 0.01f * 0.5f);
    EXPECT_FLOAT_EQ(offset.y, 0.03f);
}

// Each row moves the vertical head from `from` by `step` (frame time 1, speed step / 2, ratio 2)
// and says whether an event at `eventTime` fires.
struct Crossing {
    const char* what;
    float from;
    float step;
    float eventTime;
    bool fires;
};

class BobCrossing : public BobTest, public ::testing::WithParamInterface<Crossing> {};

TEST_P(BobCrossing, FiresOnPlainCrossingsAndWraps) {
    const Crossing& c = GetParam();
    int fired = 0;
    bob.RegisterEventCallback(c.eventTime, [&] { ++fired; }, CurveControlledBobCallbackType::Vertical);
    bob.setPlayHeads(0.0f, c.from);
    setFrameTime(1.0f);
    // The vertical head moves at twice the speed, so half the step is passed: for a step of 0.2,
    // speed 0.1 over one second.
    bob.GetVectorOffset(c.step / 2.0f);
    EXPECT_EQ(fired, c.fires ? 1 : 0) << c.what;
}

// The start of a step is left out and its end counts. On a wrap the step has two parts, from the
// start to the curve's end and from 0 to the new place: 1.4 + 0.8 = 2.2 becomes 0.2, and 1.5 lies
// in the first part. 1.9 + 0.15 becomes 0.05, and an event at 0 lies in the second.
INSTANTIATE_TEST_SUITE_P(
    Events, BobCrossing,
    ::testing::Values(Crossing{"1.4 to 1.6 crosses 1.5", 1.4f, 0.2f, 1.5f, true},
                      Crossing{"landing exactly on the time counts", 1.4f, 0.1f, 1.5f, true},
                      Crossing{"starting exactly on the time does not", 1.5f, 0.1f, 1.5f, false},
                      Crossing{"1.9 to 0.1 wraps without passing 1.5", 1.9f, 0.2f, 1.5f, false},
                      Crossing{"1.4 to 0.2 wraps past 1.5", 1.4f, 0.8f, 1.5f, true},
                      Crossing{"an event at 0 fires on a wrap", 1.9f, 0.15f, 0.0f, true},
                      Crossing{"an event at 0 does not fire mid-curve", 0.2f, 0.3f, 0.0f, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(BobTest, HorizontalEventsWatchTheHorizontalHead) {
    int vertical = 0, horizontal = 0;
    bob.RegisterEventCallback(0.75f, [&] { ++vertical; }, CurveControlledBobCallbackType::Vertical);
    bob.RegisterEventCallback(0.75f, [&] { ++horizontal; }, CurveControlledBobCallbackType::Horizontal);
    setFrameTime(0.5f);
    bob.GetVectorOffset(1.0f);  // x 0 -> 0.5, y 0 -> 1.0
    EXPECT_EQ(vertical, 1);
    EXPECT_EQ(horizontal, 0);
    bob.GetVectorOffset(1.0f);  // x 0.5 -> 1.0
    EXPECT_EQ(horizontal, 1);
}

TEST_F(BobTest, ALongStepWrapsOnlyOnce) {
    setFrameTime(1.0f);
    bob.GetVectorOffset(2.5f);  // x 0 -> 2.5 -> 0.5; y 0 -> 5.0 -> 3.0, still past the end
    EXPECT_FLOAT_EQ(bob.xPlayHead(), 0.5f);
    EXPECT_FLOAT_EQ(bob.yPlayHead(), 3.0f);
    setFrameTime(0.0f);
    // Nothing is added in this call, so going from 3 to 1 is the wrap alone, one curve length of 2
    // taken off.
    bob.GetVectorOffset(0.0f);  // the next call wraps it again
    EXPECT_FLOAT_EQ(bob.yPlayHead(), 1.0f);
}

TEST_F(BobTest, SeveralEventsInOneCallFireInTimeOrder) {
    std::vector<float> order;
    // The later event is registered first, so the firing order must come from the times and not
    // from the registration.
    bob.RegisterEventCallback(1.5f, [&] { order.push_back(1.5f); }, CurveControlledBobCallbackType::Vertical);
    bob.RegisterEventCallback(0.5f, [&] { order.push_back(0.5f); }, CurveControlledBobCallbackType::Vertical);
    ASSERT_EQ(bob.events().size(), 2u);
    EXPECT_FLOAT_EQ(bob.events()[0].Time, 0.5f);
    setFrameTime(1.0f);
    bob.GetVectorOffset(0.9f);  // y 0 -> 1.8
    EXPECT_EQ(order, (std::vector<float>{0.5f, 1.5f}));
}

TEST_F(BobTest, AVerticalEventFiresOncePerCycleAtSpeedTwo) {
    int fired = 0;
    bob.RegisterEventCallback(1.5f, [&] { ++fired; }, CurveControlledBobCallbackType::Vertical);
    setFrameTime(0.02f);
    // The vertical head covers 100 x 0.02 x 2 x 2 = 8, four lengths of the curve. The last pass
    // ends well beyond 1.5, so small rounding errors cannot change the count.
    for (int i = 0; i < 100; ++i) bob.GetVectorOffset(2.0f);  // two seconds
    EXPECT_EQ(fired, 4);  // every 1 / speed = 0.5 s
}
