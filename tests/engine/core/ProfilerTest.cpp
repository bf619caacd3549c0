// The profiler's record: stages summed per frame, a stage opened inside itself counted once,
// nothing recorded while off, the frame's own stages in frame order, and the percentile
// taken over the frames kept. Durations come from sleeps, which never end early, so the
// checks are lower bounds that hold on any machine.
#include "engine/core/Profiler.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

namespace zz {
namespace {

const Profiler::Row* find(const std::vector<Profiler::Row>& rows, const std::string& name) {
    for (const Profiler::Row& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct ProfilerOn {
    ProfilerOn() { Profiler::setEnabled(true); }
    ~ProfilerOn() { Profiler::setEnabled(false); }
};

TEST(Profiler, RecordsNothingWhileOff) {
    Profiler::setEnabled(false);
    Profiler::reset();
    World world;
    for (int i = 0; i < 3; ++i) {
        ZZ_PROFILE_SCOPE("Test stage while off");
        world.runFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(Profiler::framesRecorded(), 0);
    EXPECT_TRUE(Profiler::rows().empty());
}

TEST(Profiler, TimesTheFramesStagesInFrameOrderAndCountsANestedStageOnce) {
    ProfilerOn on;
    World world;
    for (int i = 0; i < 4; ++i) {
        world.runFrame(1.0f / 60.0f);
        // A frame of its own, outside the world's, with a stage opened inside itself.
        Profiler::beginFrame();
        {
            ZZ_PROFILE_SCOPE("Test outer");
            ZZ_PROFILE_SCOPE("Test outer");
            sleepMs(2);
        }
        Profiler::endFrame();
    }
    EXPECT_EQ(Profiler::framesRecorded(), 8);
    const std::vector<Profiler::Row> rows = Profiler::rows();
    const Profiler::Row* frame = find(rows, "Frame");
    const Profiler::Row* updates = find(rows, "Updates");
    const Profiler::Row* outer = find(rows, "Test outer");
    ASSERT_TRUE(frame && updates && outer);
    EXPECT_DOUBLE_EQ(frame->callsPerFrame, 1.0);
    EXPECT_DOUBLE_EQ(outer->callsPerFrame, 0.5) << "once in every other frame, though opened twice";
    EXPECT_GE(outer->meanMs, 1.0) << "2 ms in half the frames";
    EXPECT_GE(outer->maxMs, 2.0);
    EXPECT_GE(frame->meanMs, outer->meanMs) << "a frame holds its stages";
    EXPECT_LT(frame - rows.data(), updates - rows.data()) << "the frame first, its stages after it";
    EXPECT_EQ(updates->depth, 1);
    const std::string table = Profiler::table();
    EXPECT_NE(table.find("Profile: 8 frames"), std::string::npos) << table;
    EXPECT_NE(table.find("  Updates"), std::string::npos) << table;
}

TEST(Profiler, OneSlowFrameInAHundredShowsInTheNinetyNinthPercentileNotTheMedianFrame) {
    ProfilerOn on;
    // The slow frame sleeps far longer than any plain frame can take, even on a loaded machine.
    constexpr double kSlowMs = 30.0;
    for (int i = 0; i < 100; ++i) {
        Profiler::beginFrame();
        {
            ZZ_PROFILE_SCOPE("Test spike");
            if (i == 57) sleepMs(static_cast<int>(kSlowMs));
        }
        Profiler::endFrame();
    }
    // The tables are values: keep them while reading their rows.
    const std::vector<Profiler::Row> all = Profiler::rows();
    const Profiler::Row* spike = find(all, "Test spike");
    ASSERT_TRUE(spike);
    EXPECT_GE(spike->p99Ms, kSlowMs);
    EXPECT_GE(spike->meanMs, kSlowMs / 100.0);
    // Over the latest ten frames the slow one is out of the window.
    const std::vector<Profiler::Row> latest = Profiler::rows(10);
    const Profiler::Row* recent = find(latest, "Test spike");
    ASSERT_TRUE(recent);
    EXPECT_LT(recent->p99Ms, kSlowMs);
    EXPECT_GE(recent->meanMs, kSlowMs / 100.0) << "means still count every frame";
}

TEST(Profiler, SwitchingOnStartsAFreshRecordAndAScopeLeftOpenIsIgnored) {
    Profiler::setEnabled(true);
    Profiler::beginFrame();
    {
        ZZ_PROFILE_SCOPE("Test reset");
        Profiler::setEnabled(false);
        Profiler::setEnabled(true);  // a fresh record while the scope is open
    }
    Profiler::endFrame();
    EXPECT_EQ(Profiler::framesRecorded(), 0) << "the frame began before the record did";
    Profiler::beginFrame();
    Profiler::endFrame();
    EXPECT_EQ(Profiler::framesRecorded(), 1);
    Profiler::setEnabled(false);
}

}  // namespace
}  // namespace zz
