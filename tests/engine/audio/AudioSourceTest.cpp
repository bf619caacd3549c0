/*
 * Runs sound components inside a World and checks what their callers see and what the mixer puts
 * out. SilentAudio tests move sound along with runFrame alone and check isPlaying() and time().
 * LoopbackAudio tests set up sources and a listener, then call listen(), which runs a frame to
 * carry component changes to the mixer before rendering and measuring. Both kinds share the
 * AudioWorld fixture, whose constructor picks the output before a test creates its first source.
 * Sources made by the fixture start only when play() is called.
 */
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zz {
namespace {

struct Loudness {
    double left = 0, right = 0;
};

class AudioWorld : public ::testing::Test {
protected:
    explicit AudioWorld(AudioOutput output = AudioOutput::Silent) { world.system<Audio>().setOutput(output); }

    // Builds a source that is ready but not started. Looping and a full spatial blend are the
    // defaults, so tests about length pass loop = false and tests about plain volume pass a blend
    // of 0.
    AudioSource* source(Vector3 at, std::shared_ptr<AudioClip> clip, bool loop = true, float blend = 1.0f) {
        GameObject* go = world.createGameObject("source");
        go->transform().setPosition(at);
        auto* s = go->addComponent<AudioSource>();
        // Switched off before the clip is set, so the tests decide when sound begins.
        s->setPlayOnAwake(false);
        s->setLoop(loop);
        s->setSpatialBlend(blend);
        s->setClip(std::move(clip));
        return s;
    }
    AudioListener* listener(Vector3 forward) {
        GameObject* go = world.createGameObject("listener");
        go->transform().setForward(forward);
        return go->addComponent<AudioListener>();
    }
    void frame(float dt = 0.1f) { world.runFrame(dt); }
    // Measures how loud each channel is now. Each call renders twice the given time, so the sound
    // moves on by 0.2 s with the default.
    Loudness listen(float seconds = 0.1f) {
        // A step of zero applies the changes without moving the game's time.
        frame(0.0f);  // push positions and gains to the mixer
        Audio& audio = world.system<Audio>();
        std::vector<float> out(size_t(seconds * audio.device().sampleRate()) * 2);
        audio.renderSamples(out.data(), int(out.size() / 2));  // let gain ramps settle
        // Overwrites the first pass, so only the settled output is measured.
        audio.renderSamples(out.data(), int(out.size() / 2));
        Loudness l;
        for (size_t i = 0; i < out.size(); i += 2) {
            l.left += double(out[i]) * out[i];
            l.right += double(out[i + 1]) * out[i + 1];
        }
        // out.size() counts both channels, so the number of frames is half of it; hence the factor
        // 2 in the mean.
        l.left = std::sqrt(l.left * 2 / out.size());
        l.right = std::sqrt(l.right * 2 / out.size());
        return l;
    }

    World world;
    std::shared_ptr<AudioClip> hum = AudioClip::tone(440.0f, 1.0f, 0.5f);
};

class SilentAudio : public AudioWorld {};

TEST_F(SilentAudio, ClipReportsPlayingForItsLengthThenNot) {
    AudioSource* s = source({0, 0, 0}, AudioClip::tone(440.0f, 0.5f), false);
    s->play();
    int frames = 0;
    while (s->isPlaying() && frames < 100) {
        frame(0.1f);
        ++frames;
    }
    // The fifth 0.1 s frame reaches 0.5 s exactly, and reaching the end counts as ended.
    EXPECT_EQ(frames, 5);
}

TEST_F(SilentAudio, SoundKeepsRealTimeWhileGameTimeIsStopped) {
    // With a time scale of 0, only the unscaled frame time can use up the 0.3 s clip.
    world.clock().timeScale = 0.0f;
    AudioSource* s = source({0, 0, 0}, AudioClip::tone(440.0f, 0.3f), false);
    s->play();
    for (int i = 0; i < 3; ++i) frame(0.1f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SilentAudio, OneShotsCountAsPlayingAndLeaveTheClipAlone) {
    AudioSource* s = source({0, 0, 0}, hum, false);
    auto click = AudioClip::tone(1000.0f, 0.2f);
    // The source's own clip lasts 1 s and is never started. Going quiet after two frames shows
    // that only the 0.2 s click was playing.
    s->playOneShot(click, 0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->clip(), hum);
    frame(0.1f);
    EXPECT_TRUE(s->isPlaying());
    frame(0.1f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SilentAudio, StopPauseAndDisableSilenceTheSource) {
    AudioSource* s = source({0, 0, 0}, AudioClip::tone(440.0f, 0.5f), false);
    s->play();
    frame(0.2f);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    // The frame is longer than the whole clip, so a pause that let time run would leave nothing to
    // resume.
    frame(1.0f);
    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2f, 1e-4f);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    // The clip and a one-shot are both sounding here, and disabling the source must silence the
    // two together.
    s->play();
    s->playOneShot(hum);
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->play();  // a switched-off source does not play
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SilentAudio, GlobalPauseHaltsEverySoundAndGlobalVolumeIsKeptInRange) {
    AudioSource* s = source({0, 0, 0}, AudioClip::tone(440.0f, 0.3f), false);
    s->play();
    Audio& audio = world.system<Audio>();
    audio.setPaused(true);
    // One second passes under the global pause, over three times the clip's length. The clip must
    // still need its full three frames afterwards.
    for (int i = 0; i < 10; ++i) frame(0.1f);
    audio.setPaused(false);
    EXPECT_TRUE(s->isPlaying());
    for (int i = 0; i < 3; ++i) frame(0.1f);
    EXPECT_FALSE(s->isPlaying());

    // Values outside 0 to 1 are clamped when set, not rejected, and the getter returns the clamped
    // value.
    Audio::setGlobalVolume(1.5f);
    EXPECT_EQ(Audio::globalVolume(), 1.0f);
    Audio::setGlobalVolume(-1.0f);
    EXPECT_EQ(Audio::globalVolume(), 0.0f);
}

TEST_F(SilentAudio, SourceValuesAreKeptInRange) {
    AudioSource* s = source({0, 0, 0}, hum);
    s->setVolume(3.0f);
    EXPECT_EQ(s->volume(), 1.0f);
    s->setVolume(-0.5f);
    EXPECT_EQ(s->volume(), 0.0f);
    s->setSpatialBlend(2.0f);
    EXPECT_EQ(s->spatialBlend(), 1.0f);
}

TEST_F(SilentAudio, PlayOnAwakeStartsWhenTheObjectIsActivated) {
    GameObject* go = world.createGameObject("music");
    // Deactivating first lets the clip be set before the source wakes; play on awake is left at
    // its default.
    go->setActive(false);
    auto* s = go->addComponent<AudioSource>();
    s->setClip(hum);
    EXPECT_FALSE(s->isPlaying());
    go->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->setActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SilentAudio, ClipAtAPointLivesUntilItEnds) {
    AudioSource::playClipAtPoint(AudioClip::tone(440.0f, 0.25f), {3, 0, 0}, 0.7f);
    // The call is given no world, so the temporary object is looked up by its name in this one.
    GameObject* temp = world.find("One shot audio");
    ASSERT_NE(temp, nullptr);
    // The handle turns false once the object is destroyed, while temp would dangle. Use only the
    // handle after the frames below.
    Handle<GameObject> handle(temp);
    EXPECT_EQ(temp->transform().position(), Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(temp->getComponent<AudioSource>()->volume(), 0.7f);
    frame(0.1f);
    frame(0.1f);
    EXPECT_TRUE(handle);
    // The third frame passes 0.25 s, and the object must be gone by the end of that same frame.
    frame(0.1f);
    EXPECT_FALSE(handle);
}

class LoopbackAudio : public AudioWorld {
protected:
    LoopbackAudio() : AudioWorld(AudioOutput::Loopback) {}
    // A failed assertion in SetUp keeps the test body from running, so no test measures a device
    // that cannot render.
    void SetUp() override { ASSERT_TRUE(world.system<Audio>().device().loopback()); }
};

TEST_F(LoopbackAudio, SourceOnTheRightOfTheListenerIsLouderRight) {
    listener({0, 0, 1});
    AudioSource* s = source({3, 0, 0}, hum);
    s->play();
    Loudness l = listen();
    EXPECT_GT(l.right, 0.02);
    EXPECT_GT(l.right, 4 * l.left);
    s->transform().setPosition({-3, 0, 0});
    l = listen();
    EXPECT_GT(l.left, 4 * l.right);
}

TEST_F(LoopbackAudio, VolumeAndGlobalVolumeScaleTheOutput) {
    listener({0, 0, 1});
    // A blend of 0 takes distance and direction out of the measurement, leaving only the two
    // volumes.
    AudioSource* s = source({0, 0, 0}, hum, true, 0.0f);
    s->play();
    const double full = listen().left;
    ASSERT_GT(full, 0.05);
    struct Case {
        float volume, global;
        double expected;
    };
    // The two volumes multiply: 0.5 × 0.5 gives 0.25 of the full level, and a global volume of 0
    // silences a source at full volume.
    for (Case c : {Case{0.5f, 1.0f, 0.5}, Case{1.0f, 0.25f, 0.25}, Case{0.5f, 0.5f, 0.25}, Case{1.0f, 0.0f, 0.0}}) {
        s->setVolume(c.volume);
        Audio::setGlobalVolume(c.global);
        EXPECT_NEAR(listen().left / full, c.expected, 0.02) << c.volume << " " << c.global;
    }
}

TEST_F(LoopbackAudio, FartherSourcesAreQuieter) {
    listener({0, 0, 1});
    AudioSource* s = source({0, 0, 1}, hum);
    // The source starts at the minimum distance, so moving it to 4 leaves 1/4 of the level.
    s->setMinDistance(1.0f);
    s->play();
    const double near = listen().right;
    s->transform().setPosition({0, 0, 4});
    EXPECT_NEAR(listen().right / near, 0.25, 0.02);
}

TEST_F(LoopbackAudio, TheMostRecentlyEnabledListenerHears) {
    AudioListener* ahead = listener({0, 0, 1});
    AudioListener* back = listener({0, 0, -1});
    EXPECT_TRUE(back->isActiveListener());
    AudioSource* s = source({3, 0, 0}, hum);
    s->play();
    Loudness l = listen();
    EXPECT_GT(l.left, 4 * l.right) << "the listener looking back hears the source on its left";
    // Disabling the current listener hands hearing back to the one still enabled.
    back->setEnabled(false);
    EXPECT_TRUE(ahead->isActiveListener());
    l = listen();
    EXPECT_GT(l.right, 4 * l.left);
    // This makes back the latest again, so the toggling of ahead that follows has something to
    // take over from.
    back->setEnabled(true);
    ahead->gameObject().setActive(false);
    ahead->gameObject().setActive(true);  // enabled again last: it hears
    EXPECT_TRUE(ahead->isActiveListener());
    ahead->gameObject().setActive(false);
    back->gameObject().setActive(false);
    // The looping source has not been stopped; the output falls silent because both listeners are
    // inactive.
    EXPECT_LT(listen().right, 1e-4) << "no listener, no sound";
}

}  // namespace
}  // namespace zz
