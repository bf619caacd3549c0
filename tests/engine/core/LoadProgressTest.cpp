// The load progress the loading bar shows: one fraction over a load's stages that never moves
// back, is full only when the load is over, and a bake outside any load that has a bar of its own.
#include "engine/core/LoadProgress.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Stage = zz::LoadProgress::Stage;

struct Told {
    std::string label;
    float fraction;
};

struct Rig {
    Rig() {
        progress.setListener([this](std::string_view l, float f) { told.push_back({std::string(l), f}); });
    }
    zz::World world;
    zz::LoadProgress& progress = world.system<zz::LoadProgress>();
    std::vector<Told> told;
};

TEST(LoadProgress, StagesAddUpInOrderAndALateEarlierStageNeverMovesTheBarBack) {
    Rig rig;
    rig.progress.begin("Ward");
    const auto& w = zz::LoadProgress::stageWeights();
    float sum = 0.0f;
    for (float x : w) sum += x;
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    rig.progress.report(Stage::Reading, 1.0f);
    EXPECT_NEAR(rig.progress.fraction(), w[0], 1e-6f);
    rig.progress.report(Stage::Objects, 0.5f);
    EXPECT_NEAR(rig.progress.fraction(), w[0] + w[1] + 0.5f * w[2], 1e-6f);
    // A bake run by a start-up (an agent asking for the mesh) before the start-up stage ends.
    rig.progress.report(Stage::Navigation, 0.5f);
    const float during = rig.progress.fraction();
    rig.progress.report(Stage::Starting, 1.0f);
    EXPECT_EQ(rig.progress.fraction(), during);
    EXPECT_EQ(rig.progress.label(), "Baking navigation mesh");
    rig.progress.report(Stage::Navigation, 1.0f);
    EXPECT_LT(rig.progress.fraction(), 1.0f) << "full before the load is over";
    EXPECT_TRUE(rig.progress.active());
    rig.progress.finish();
    EXPECT_FALSE(rig.progress.active());
    ASSERT_FALSE(rig.told.empty());
    EXPECT_EQ(rig.told.front().label, "Loading Ward");
    EXPECT_EQ(rig.told.back().fraction, 1.0f);
    for (size_t i = 1; i < rig.told.size(); ++i) EXPECT_GE(rig.told[i].fraction, rig.told[i - 1].fraction);
}

TEST(LoadProgress, AnAbandonedLoadEndsShortOfFullAndTheNextStartsFromZero) {
    Rig rig;
    rig.progress.begin("Broken");
    rig.progress.report(Stage::Models, 1.0f);
    rig.progress.abandon();
    EXPECT_FALSE(rig.progress.active());
    EXPECT_LT(rig.told.back().fraction, 1.0f);
    rig.progress.finish();  // nothing to finish
    EXPECT_LT(rig.told.back().fraction, 1.0f);
    rig.progress.begin("Menu");
    EXPECT_EQ(rig.progress.fraction(), 0.0f);
    EXPECT_EQ(rig.told.back().label, "Loading Menu");
}

TEST(LoadProgress, ABakeOutsideAnyLoadHasItsOwnBarFromZeroToFull) {
    Rig rig;
    for (float f : {0.25f, 0.5f, 1.0f}) rig.progress.reportBake(f);
    ASSERT_EQ(rig.told.size(), 3u);
    for (const Told& t : rig.told) EXPECT_EQ(t.label, "Baking navigation mesh");
    EXPECT_EQ(rig.told[0].fraction, 0.25f);
    EXPECT_EQ(rig.told[2].fraction, 1.0f);
    EXPECT_FALSE(rig.progress.active());
    // A load after it starts afresh; a bake inside it is the load's last stage.
    rig.progress.begin("Level");
    rig.progress.reportBake(0.0f);
    EXPECT_EQ(rig.progress.stage(), Stage::Navigation);
    EXPECT_TRUE(rig.progress.active());
}

// Headless (no listener) a load stays quiet for its first second, then writes a line for
// each tenth it passes; a short load writes nothing.
TEST(LoadProgress, WithoutAListenerALongLoadWritesALinePerTenthAfterItsFirstSecond) {
    // Each stage ends after `secondsPerStep`; the long load's first line comes at the models'
    // end (1 s in), then one for every later stage's end, and the full bar.
    const auto& w = zz::LoadProgress::stageWeights();
    std::string longLines;
    float sum = w[0];
    for (size_t i = 1; i < w.size(); ++i) {
        sum += w[i];
        const long percent = i + 1 == w.size() ? 99 : std::lround(sum * 100.0f);  // full only when over
        longLines += "Loading Level: " + std::to_string(percent) + "%\n";
    }
    longLines += "Loading Level: 100%\n";
    struct Case {
        const char* name;
        double secondsPerStep;
        std::string lines;
    };
    const Case cases[] = {{"short", 0.01, ""}, {"long", 0.5, longLines}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zz::World world;
        auto& progress = world.system<zz::LoadProgress>();
        double clock = 0.0;
        progress.setClock([&] { return clock; });
        ::testing::internal::CaptureStderr();
        progress.begin("Level");
        for (Stage s : {Stage::Reading, Stage::Models, Stage::Objects, Stage::Starting, Stage::Navigation}) {
            clock += c.secondsPerStep;
            progress.report(s, 1.0f);
        }
        clock += c.secondsPerStep;
        progress.finish();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.lines);
    }
}

}  // namespace
