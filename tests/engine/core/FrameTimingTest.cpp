// Physics steps per frame, the frame time each phase sees, and the fixed-step accumulator.
#include "engine/core/Fields.h"
#include "engine/core/FixedStepClock.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/TestName.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Feeds worlds frames of chosen length and uses StepCounter to count fixedUpdate and update calls
// and to note the time each one sees. Time::deltaTime() and time() answer for the phase that is
// running, which is why the step's values are stored inside the callback rather than read after
// the frame. The last test drives FixedStepClock alone, without a world.
class StepCounter : public zz::Behaviour {
    ZZ_COMPONENT(StepCounter, zz::Behaviour)
    int steps = 0;
    int updates = 0;
    // Real deltas are not negative, so -1 shows that the callback has not run.
    float stepDelta = -1.0f;
    float frameDelta = -1.0f;
    double stepNow = -1.0;

protected:
    void fixedUpdate() override {
        ++steps;
        stepDelta = zz::Time::deltaTime();
        stepNow = zz::Time::time();
    }
    void update() override {
        ++updates;
        frameDelta = zz::Time::deltaTime();
    }
};
ZZ_DEFINE_COMPONENT(StepCounter) {}

struct StepCase {
    float frameTime;
    float timeScale;
    int frames;
    int expectedSteps;
};

class PhysicsStepsPerFrame : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhysicsStepsPerFrame, MatchAccumulatedGameTime) {
    const StepCase c = GetParam();
    zz::World w;
    w.clock().timeScale = c.timeScale;
    auto* counter = w.createGameObject()->addComponent<StepCounter>();
    for (int i = 0; i < c.frames; ++i) w.runFrame(c.frameTime);
    EXPECT_EQ(counter->steps, c.expectedSteps);
    EXPECT_EQ(counter->updates, c.frames) << "per-frame operations run whatever the time scale";
    // A paused case runs no step, which leaves stepDelta at -1, so the check is skipped there.
    if (c.expectedSteps > 0) EXPECT_FLOAT_EQ(counter->stepDelta, 0.02f) << "a step sees the step length";
    // A 0.5 s frame at scale 1 is cut to 1/3 s, while 1/60 s at scale 0.5 stays under the limit
    // and gives 1/120 s.
    const float scaled = std::min(c.frameTime * c.timeScale, zz::FixedStepClock::kMaxFrameTime);
    EXPECT_FLOAT_EQ(counter->frameDelta, scaled);
}

// Expected steps are the total game time over 0.02 s. 60 frames of 1/60 s make 1 s and 50 steps;
// three frames clamped to 1/3 s also make 1 s, as do 120 frames at half scale.
INSTANTIATE_TEST_SUITE_P(FrameTimes, PhysicsStepsPerFrame,
                         ::testing::Values(StepCase{0.02f, 1.0f, 50, 50},        // one step per frame
                                           StepCase{1.0f / 60.0f, 1.0f, 60, 50},  // some frames without a step
                                           StepCase{0.05f, 1.0f, 20, 50},        // 2.5 steps per frame
                                           StepCase{0.01f, 1.0f, 10, 5},
                                           StepCase{0.5f, 1.0f, 3, 50},          // clamped to 1/3 s per frame
                                           StepCase{1.0f / 60.0f, 0.0f, 120, 0}, // paused: no steps at all
                                           StepCase{1.0f / 60.0f, 0.5f, 120, 50}),
                         [](const auto& info) {
                             // GoogleTest needs unique names within a suite, so two rows with the
                             // same frame time and scale would clash.
                             return "Frame" + zztest::num(info.param.frameTime) + "Scale" + zztest::num(info.param.timeScale);
                         });

TEST(FrameTiming, StepTimeIsTheTimeOfThatStep) {
    zz::World w;
    auto* counter = w.createGameObject()->addComponent<StepCounter>();
    w.runFrame(0.05f);  // steps at 0.02 and 0.04, frame at 0.05
    EXPECT_EQ(counter->steps, 2);
    EXPECT_NEAR(counter->stepNow, 0.04, 1e-6);
    EXPECT_NEAR(zz::Time::time(), 0.05, 1e-6);
}

TEST(FrameTiming, TimeScaleZeroFreezesGameTimeButNotRealTime) {
    zz::World w;
    w.runFrame(0.1f);
    zz::Time::setTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) w.runFrame(0.1f);
    EXPECT_NEAR(zz::Time::time(), 0.1, 1e-6);
    // Real time here is the sum of the frame lengths passed in, not the wall clock: 11 frames of
    // 0.1 s. Game time kept only the first of them.
    EXPECT_NEAR(zz::Time::realtimeSinceStartup(), 1.1, 1e-5);
    EXPECT_FLOAT_EQ(zz::Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Time::unscaledDeltaTime(), 0.1f);
}

TEST(FrameTiming, ShorterStepLengthGivesMoreSteps) {
    zz::World w;
    auto* counter = w.createGameObject()->addComponent<StepCounter>();
    zz::Time::setFixedDeltaTime(0.01f);
    for (int i = 0; i < 10; ++i) w.runFrame(0.02f);
    // Ten frames of 0.02 s make 0.2 s, which is 20 steps of 0.01 s.
    EXPECT_EQ(counter->steps, 20);
    EXPECT_FLOAT_EQ(counter->stepDelta, 0.01f);
}

TEST(FixedStepClock, CarriesTheRemainderAndIgnoresNonPositiveInput) {
    zz::FixedStepClock c;
    EXPECT_EQ(c.advance(0.03f, 0.02f), 1);
    EXPECT_NEAR(c.accumulated(), 0.01f, 1e-6f);
    // The 0.01 s left over from the first call plus this 0.01 s completes one step.
    EXPECT_EQ(c.advance(0.01f, 0.02f), 1);
    EXPECT_EQ(c.advance(-1.0f, 0.02f), 0);
    // A zero step length could never use up the time, so the clock must answer 0 instead of
    // dividing or looping.
    EXPECT_EQ(c.advance(0.1f, 0.0f), 0);
    // 1/3 s holds 16 whole steps of 0.02 s, which take 0.32 s.
    EXPECT_EQ(c.advance(10.0f, 0.02f), 16) << "a stall feeds at most a third of a second";
}

}  // namespace
