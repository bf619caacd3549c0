// The Arena as it sounds, mixed through the loopback device: the hospital ambience streams and
// loops under everything, and the zombies' voices are takes of sets, not one clip each.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundSet.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIZombieState.h"
#include "game/ai/AIZombieStateMachine.h"
#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <vector>

namespace {

TEST(ArenaSound, TheAmbienceLoopsUnderEverythingAndEveryZombieStateSpeaksFromASet) {
    zz::World world;
    world.makeCurrent();
    world.system<zz::Audio>().setOutput(zz::AudioOutput::Loopback);
    ASSERT_TRUE(world.system<zz::Audio>().device().loopback());
    zz::Random::seed(1);
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    scenes.loadNow("Arena");
    ASSERT_EQ(scenes.sceneName(), "Arena");

    zz::GameObject* ambience = world.find("Ambience");
    ASSERT_TRUE(ambience);
    auto* source = ambience->getComponent<zz::AudioSource>();
    ASSERT_TRUE(source && source->clip());
    EXPECT_TRUE(source->clip()->streamed());
    EXPECT_TRUE(source->loop());
    EXPECT_EQ(source->spatialBlend(), 0.0f) << "heard the same everywhere";

    // Every state of every zombie names a set of several takes.
    int states = 0;
    for (game::AIZombieState* state : world.findObjectsOfType<game::AIZombieState>()) {
        ++states;
        const auto* set = dynamic_cast<const zz::SoundSet*>(state->audioClip.get());
        ASSERT_TRUE(set) << state->gameObject().name() << ": " << (state->audioClip ? state->audioClip->assetName() : "");
        EXPECT_GE(set->takes().size(), 4u);
    }
    EXPECT_EQ(states, 18) << "six states on each of the three zombies";

    // A few seconds of the yard: the ambience never drops out (measured over tenths of a
    // second, longer than its lowest drone's period).
    const int rate = world.system<zz::Audio>().device().sampleRate();
    std::vector<float> out(size_t(rate / 50) * 2);
    double quietest = 1e9, sum = 0;
    const auto zombies = world.findObjectsOfType<game::AIZombieStateMachine>();
    ASSERT_EQ(zombies.size(), 3u);
    std::set<const zz::AudioClip*> takes;
    for (int i = 1; i <= 250; ++i) {
        world.runFrame(0.02f);
        for (game::AIZombieStateMachine* zombie : zombies)
            if (zz::AudioSource* voice = zombie->audioSource(); voice && voice->playingClip()) {
                EXPECT_FALSE(dynamic_cast<const zz::SoundSet*>(voice->playingClip().get())) << "a take, not the set";
                takes.insert(voice->playingClip().get());
            }
        world.system<zz::Audio>().renderSamples(out.data(), rate / 50);
        for (float v : out) sum += double(v) * v;
        if (i % 5 == 0) {
            quietest = std::min(quietest, std::sqrt(sum / (5.0 * out.size())));
            sum = 0;
        }
        ASSERT_TRUE(source->isPlaying()) << "frame " << i;
    }
    EXPECT_GT(quietest, 0.01);
    EXPECT_GT(source->time(), 4.5f);

    // The three zombies spoke as they took up their first states, and not all with one take.
    EXPECT_GE(takes.size(), 2u) << "the zombies sound like copies";
}

}  // namespace
