#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

// Loads "a scene" from inside a system hook, as scene changes at the end of the frame do:
// its sound components are the first to need the audio system.
class LateLoader : public WorldSystem {
public:
    using WorldSystem::WorldSystem;
    void endFrame() override {
        if (loaded) return;
        loaded = true;
        for (int i = 0; i < 4; ++i) {
            GameObject* go = world().createGameObject("music");
            go->setActive(false);  // filled in first, as a scene file is
            go->addComponent<AudioSource>()->setClip(AudioClip::tone(220.0f, 1.0f));
            go->addComponent<AudioListener>();
            go->setActive(true);
        }
    }
    bool loaded = false;
};

TEST(AudioSystem, ComesIntoBeingWhenASceneLoadedInAHookNeedsIt) {
    Audio::setDefaultOutput(AudioOutput::Silent);
    World world;
    world.system<LateLoader>();
    ASSERT_EQ(world.findSystem<Audio>(), nullptr);
    world.runFrame(0.1f);
    ASSERT_NE(world.findSystem<Audio>(), nullptr);
    AudioSource* music = world.find("music")->getComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying()) << "plays on awake";
    for (int i = 0; i < 10; ++i) world.runFrame(0.1f);
    EXPECT_FALSE(music->isPlaying());
    Audio::setDefaultOutput(AudioOutput::Default);
}

}  // namespace
}  // namespace zz
