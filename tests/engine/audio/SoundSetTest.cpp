// Sound sets: the zombies' takes named by a pattern, one picked per play.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundSet.h"
#include "engine/core/Asset.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zz {
namespace {

// Loads sound sets through the asset loader by wildcard pattern, then checks what they hold, how
// an AudioSource plays them and how bad patterns fail. The tests that need a set get it from
// load(), which reports a failure without stopping the test, so each caller asserts the pointer
// before using it. Playback is measured by stepping a World with silent output, and pitch is
// inferred from how long each play lasts.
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
            // Integer division puts lengths into bins of 220 frames: 4399 falls in bin 19 and 4400
            // in bin 20. Takes sharing a bin collapse into one entry, which makes the size
            // comparison below fail.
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

TEST(SoundSet, ASourcePlaysEveryTakeButNeverTheSameOneTwiceRunningAndEachAtItsOwnPitch) {
    World world;
    world.system<Audio>().setOutput(AudioOutput::Silent);
    auto set = load("audio/zombie_groan_*.ogg");
    ASSERT_TRUE(set);
    struct Play {
        const AudioClip* take;
        float seconds;  // how long it was heard: its length over its pitch
        bool operator==(const Play&) const = default;
    };
    // Seeds just before the plays, so two runs with one seed can be compared play by play although
    // the second uses a new source in the same world.
    auto run = [&](uint64_t seed) {
        auto* source = world.createGameObject("zombie")->addComponent<AudioSource>();
        source->setPlayOnAwake(false);
        source->setClip(set);
        Random::seed(seed);
        std::vector<Play> plays;
        for (int i = 0; i < 40; ++i) {
            source->play();
            EXPECT_EQ(source->clip(), set) << "the source keeps the set as its clip";
            Play p{source->playingClip().get(), 0.0f};
            // The 10 second limit keeps a source that never stops from hanging the test.
            while (source->isPlaying() && p.seconds < 10.0f) {
                world.runFrame(0.01f);
                p.seconds += 0.01f;
            }
            plays.push_back(p);
        }
        return plays;
    };
    const std::vector<Play> a = run(7);
    std::set<const AudioClip*> takes;
    std::set<int> pitches;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(a[i].take);
        takes.insert(a[i].take);
        if (i > 0) EXPECT_NE(a[i].take, a[i - 1].take) << "play " << i << " repeats the take before";
        // A higher pitch shortens the play: a 1.0 s take heard for 0.8 s gives 1.25. Time is
        // counted in whole 0.01 s frames, hence the extra 0.01 of tolerance in the next check.
        const float pitch = a[i].take->length() / a[i].seconds;
        EXPECT_NEAR(pitch, 1.0f, SoundSet::pitchSpread() + 0.01f) << "play " << i;
        // Rounded to whole percents, so 1.031 and 1.034 count as one pitch.
        pitches.insert(int(std::lround(pitch * 100)));
    }
    EXPECT_EQ(takes.size(), set->takes().size()) << "every take comes up";
    EXPECT_GE(pitches.size(), 5u) << "not every play at the take's own pitch";
    EXPECT_EQ(run(7), a) << "the same seed picks the same takes at the same pitches";
}

TEST(SoundSet, PickingTakesLeavesTheGamesRandomDrawsAlone) {
    auto set = load("audio/zombie_scream_*.ogg");
    ASSERT_TRUE(set);
    Random::seed(3);
    const float plain[3] = {Random::value(), Random::value(), Random::value()};
    // The same seed again, now with a pick before each draw. A pick that drew from this sequence
    // would shift the values and mixed would differ from plain.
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
    // In the last case the expected text is the pattern itself, so the wording of that error is
    // left open.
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
