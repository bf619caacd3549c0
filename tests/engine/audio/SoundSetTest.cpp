// Sound sets: the zombies' takes named by a pattern, one picked per play.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundSet.h"
#include "engine/core/Asset.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace zz {
namespace {

std::shared_ptr<SoundSet> load(const std::string& pattern) {
    std::string error;
    auto set = std::dynamic_pointer_cast<SoundSet>(Assets::load<AudioClip>(pattern, &error));
    EXPECT_TRUE(set) << pattern << ": " << error;
    return set;
}

TEST(SoundSet, TheZombieVoicesAreSetsOfTakesThatDiffer) {
    for (const char* pattern : {"audio/zombie_groan_*.ogg", "audio/zombie_scream_*.ogg", "audio/zombie_chew_*.ogg",
                                "audio/zombie_hit_*.ogg"}) {
        auto set = load(pattern);
        ASSERT_TRUE(set);
        ASSERT_GE(set->takes().size(), 4u) << pattern;
        std::set<int64_t> lengths;
        for (const auto& take : set->takes()) {
            EXPECT_GT(take->length(), 0.2f) << take->assetName();
            lengths.insert(take->frames() / 220);  // to 10 ms
        }
        EXPECT_EQ(lengths.size(), set->takes().size()) << pattern << ": two takes of the same length";
        int64_t longest = 0;
        for (const auto& take : set->takes()) longest = std::max(longest, take->frames());
        EXPECT_EQ(set->frames(), longest) << "a set reports its longest take";
        EXPECT_TRUE(std::is_sorted(set->takes().begin(), set->takes().end(),
                                   [](const auto& a, const auto& b) { return a->assetName() < b->assetName(); }));
    }
}

TEST(SoundSet, ASourcePlaysEveryTakeButNeverTheSameOneTwiceRunning) {
    World world;
    world.system<Audio>().setOutput(AudioOutput::Silent);
    auto set = load("audio/zombie_groan_*.ogg");
    ASSERT_TRUE(set);
    auto run = [&](uint64_t seed) {
        auto* source = world.createGameObject("zombie")->addComponent<AudioSource>();
        source->setPlayOnAwake(false);
        source->setClip(set);
        Random::seed(seed);
        std::vector<float> lengths;
        for (int i = 0; i < 40; ++i) {
            source->play();
            EXPECT_EQ(source->clip(), set) << "the source keeps the set as its clip";
            // What plays is told by how long it lasts.
            float t = 0;
            while (source->isPlaying() && t < 10.0f) {
                world.runFrame(0.05f);
                t += 0.05f;
            }
            lengths.push_back(t);
        }
        return lengths;
    };
    std::vector<float> a = run(7);
    std::map<int, int> counts;
    for (size_t i = 0; i < a.size(); ++i) {
        ++counts[int(a[i] * 20 + 0.5f)];
        if (i > 0) EXPECT_NE(a[i], a[i - 1]) << "play " << i << " repeats the take before";
    }
    EXPECT_EQ(counts.size(), set->takes().size()) << "every take comes up";
    EXPECT_EQ(run(7), a) << "the same seed picks the same takes";
}

TEST(SoundSet, PickingTakesLeavesTheGamesRandomDrawsAlone) {
    auto set = load("audio/zombie_scream_*.ogg");
    ASSERT_TRUE(set);
    Random::seed(3);
    const float plain[3] = {Random::value(), Random::value(), Random::value()};
    Random::seed(3);
    float mixed[3];
    for (float& v : mixed) {
        set->pick(nullptr);
        v = Random::value();
    }
    EXPECT_TRUE(std::equal(plain, plain + 3, mixed));
}

TEST(SoundSet, PatternsThatFindNothingOrBreakAreErrorsNamingThem) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    for (Case c : {Case{"audio/nobody_*.ogg", "no sound file matches"},
                   Case{"audio/zombie_*_*.ogg", "one '*'"}, Case{"nowhere/x_*.ogg", "nowhere/x_*.ogg"}}) {
        std::string error;
        EXPECT_FALSE(Assets::load<AudioClip>(c.pattern, &error)) << c.pattern;
        EXPECT_NE(error.find(c.pattern), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zz
