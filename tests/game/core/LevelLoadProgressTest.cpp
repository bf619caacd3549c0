// The level's load as the loading bar sees it: every stage of building the hospital reports,
// in order, with a fraction that never moves back and reaches 1 once, at the end, after the
// navigation bake (cold cache) or its cached copy (warm cache).
#include "../../TempDir.h"
#include "engine/audio/Audio.h"
#include "engine/core/LoadProgress.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Report {
    std::string label;
    float fraction;
};

std::vector<Report> loadLevel(const std::filesystem::path& cache, bool& baked) {
    zz::World world;
    world.makeCurrent();
    world.system<zz::NavigationSystem>().setCacheDirectory(cache);
    std::vector<Report> reports;
    world.system<zz::LoadProgress>().setListener(
        [&](std::string_view label, float f) { reports.push_back({std::string(label), f}); });
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    scenes.loadNow("Zazaredu");
    EXPECT_TRUE(world.system<zz::LoadProgress>().active()) << "over before the first frame's bake";
    world.runFrame(1.0f / 60.0f);
    EXPECT_FALSE(world.system<zz::LoadProgress>().active());
    baked = !world.system<zz::NavigationSystem>().lastBake().fromCache;
    EXPECT_TRUE(world.system<zz::NavigationSystem>().lastBake().ok);
    return reports;
}

TEST(LevelLoadProgress, EveryStageReportsInOrderAndTheBarOnlyGrowsToOneAtTheEnd) {
    zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
    zztest::TempDir scratch;
    zz::PlayerPrefs::open(scratch.file("prefs.json"));
    for (const bool cold : {true, false}) {
        SCOPED_TRACE(cold ? "cold navigation cache" : "warm navigation cache");
        bool baked = false;
        const std::vector<Report> reports = loadLevel(scratch.path / "navmesh", baked);
        EXPECT_EQ(baked, cold);
        ASSERT_GE(reports.size(), 10u);
        EXPECT_EQ(reports.front().label, "Loading Zazaredu");
        EXPECT_EQ(reports.front().fraction, 0.0f);
        EXPECT_EQ(reports.back().fraction, 1.0f);
        std::vector<std::string> labels;
        for (size_t i = 0; i < reports.size(); ++i) {
            if (i > 0) EXPECT_GE(reports[i].fraction, reports[i - 1].fraction) << reports[i].label;
            if (i + 1 < reports.size()) EXPECT_LT(reports[i].fraction, 1.0f) << "full before the end";
            if (labels.empty() || labels.back() != reports[i].label) labels.push_back(reports[i].label);
        }
        std::vector<std::string> expected{"Loading Zazaredu", "Loading Zazaredu (reading)", "Loading Zazaredu (models)",
                                          "Loading Zazaredu (objects)", "Loading Zazaredu (starting)"};
        if (cold) expected.push_back("Baking navigation mesh");
        EXPECT_EQ(labels, expected);
        // The models and the objects, the bulk of the load, move the bar in many small steps
        // (the zombies' prefabs inside the wave groups too), not in jumps.
        for (const char* stage : {"Loading Zazaredu (models)", "Loading Zazaredu (objects)"}) {
            SCOPED_TRACE(stage);
            int steps = 0;
            float widest = 0.0f;
            for (size_t i = 1; i < reports.size(); ++i) {
                if (reports[i].label != stage) continue;
                ++steps;
                widest = std::max(widest, reports[i].fraction - reports[i - 1].fraction);
            }
            EXPECT_GE(steps, 20);
            EXPECT_LT(widest, 0.03f);
        }
    }
}

}  // namespace
