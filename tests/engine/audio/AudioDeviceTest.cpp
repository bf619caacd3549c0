/*
 * Tests voices by rendering a loopback device into memory and comparing channel loudness, and by
 * stepping a silent device's voices by hand. With loopback, time passes only as listen() renders,
 * so each call also moves the playing voices on; with silence, advance() does that work. After a
 * change of position, gain or listener, the tests render a short stretch and discard it before
 * measuring, since the mixer ramps its gains. Most levels are compared with one another and not
 * with absolute values.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zz {
namespace {

// Holds the root mean square of each channel.
struct Loudness {
    double left = 0, right = 0;
};

// Mixes `seconds` of output and measures each channel.
Loudness listen(AudioDevice& device, float seconds) {
    const int frames = int(seconds * device.sampleRate());
    // Output is interleaved stereo, so each frame takes two floats: left at 2 * i, right at 2 * i
    // + 1.
    std::vector<float> out(size_t(frames) * 2);
    device.render(out.data(), frames);
    Loudness l;
    for (int i = 0; i < frames; ++i) {
        l.left += double(out[2 * i]) * out[2 * i];
        l.right += double(out[2 * i + 1]) * out[2 * i + 1];
    }
    l.left = std::sqrt(l.left / frames);
    l.right = std::sqrt(l.right / frames);
    return l;
}

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.loopback()) << "OpenAL Soft's loopback device is required";
        device.setListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f);
    }
    // Looping keeps the one-second hum sounding however long a test listens, and a full spatial
    // blend makes position matter.
    VoiceParams at(glm::vec3 p) {
        VoiceParams v;
        v.loop = true;
        v.spatialBlend = 1.0f;
        v.position = p;
        return v;
    }
    // Voices are locals of the test bodies, so they are destroyed before the device they were
    // built on.
    AudioDevice device{AudioOutput::Loopback};
    // One second of 440 Hz is a whole number of cycles, so the loop joins without a jump.
    std::shared_ptr<AudioClip> hum = AudioClip::tone(440.0f, 1.0f, 0.5f);
};

TEST_F(Loopback, SourceOnTheRightIsHeardOnTheRight) {
    // +x is right of a listener looking along +z: the world is left-handed.
    AudioVoice voice(device, hum, at({2, 0, 0}));
    Loudness right = listen(device, 0.1f);
    EXPECT_GT(right.right, 0.05);
    EXPECT_GT(right.right, 4 * right.left);

    voice.apply(at({-2, 0, 0}));
    listen(device, 0.05f);  // let the mixer's gain ramps settle
    Loudness left = listen(device, 0.1f);
    EXPECT_GT(left.left, 4 * left.right);
}

TEST_F(Loopback, TurningTheListenerSwapsTheSides) {
    AudioVoice voice(device, hum, at({2, 0, 0}));
    // The source stays at +x; only the listener turns, which puts it on the left.
    device.setListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.0f);  // now looking back
    listen(device, 0.05f);
    Loudness l = listen(device, 0.1f);
    EXPECT_GT(l.left, 4 * l.right);
}

TEST_F(Loopback, LoudnessFallsWithDistanceBeyondTheMinimum) {
    struct Case {
        float distance;
        double expectedRatio;  // to the loudness at the minimum distance
    };
    AudioVoice voice(device, hum, at({0, 0, 1}));
    listen(device, 0.05f);
    const double reference = listen(device, 0.1f).right;
    ASSERT_GT(reference, 0.05);
    // Gain follows minimum / distance with a minimum of 1: distance 2 gives 0.5 and 8 gives 0.125.
    // Distance 0.5 lies inside the minimum and gets no boost.
    for (Case c : {Case{0.5f, 1.0}, Case{2.0f, 0.5}, Case{8.0f, 0.125}}) {
        voice.apply(at({0, 0, c.distance}));
        listen(device, 0.05f);
        Loudness l = listen(device, 0.1f);
        EXPECT_NEAR(l.right / reference, c.expectedRatio, 0.03) << c.distance;
        EXPECT_NEAR(l.left, l.right, 0.01 * reference) << "straight ahead is centred";
    }
    VoiceParams far = at({0, 0, 50});
    far.maxDistance = 10.0f;  // no further fall-off beyond the maximum
    voice.apply(far);
    listen(device, 0.05f);
    // The distance counts as 10 and not 50, so the ratio is 1/10. Without the cap it would be
    // 0.02, well outside the tolerance.
    EXPECT_NEAR(listen(device, 0.1f).right / reference, 0.1, 0.02);
}

TEST_F(Loopback, PlainSoundsIgnorePositionAndGainScales) {
    VoiceParams plain;
    plain.loop = true;
    // Were the position used, a source 30 units to the right would be faint and one-sided; the
    // channels must come out equal instead.
    plain.position = {30, 0, 0};
    AudioVoice voice(device, hum, plain);
    listen(device, 0.05f);
    Loudness full = listen(device, 0.1f);
    EXPECT_NEAR(full.left, full.right, 0.01);
    plain.gain = 0.5f;
    voice.apply(plain);
    listen(device, 0.05f);
    EXPECT_NEAR(listen(device, 0.1f).left / full.left, 0.5, 0.02);
    device.setListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.0f);  // global volume 0
    listen(device, 0.05f);
    EXPECT_LT(listen(device, 0.1f).left, 1e-4);
}

TEST_F(Loopback, ClipPlaysForItsLengthThenStops) {
    VoiceParams once;
    AudioVoice voice(device, AudioClip::tone(440.0f, 0.25f), once);
    listen(device, 0.2f);
    EXPECT_FALSE(voice.finished());
    EXPECT_NEAR(voice.time(), 0.2f, 0.01f);
    // 0.3 s have now been rendered, past the clip's 0.25 s.
    listen(device, 0.1f);
    EXPECT_TRUE(voice.finished());
    EXPECT_LT(listen(device, 0.05f).left, 1e-4);
}

TEST_F(Loopback, PausedVoiceIsSilentAndResumesWhereItWas) {
    VoiceParams once;
    AudioVoice voice(device, AudioClip::tone(440.0f, 0.5f), once);
    listen(device, 0.1f);
    voice.pause();
    EXPECT_LT(listen(device, 0.2f).left, 0.01);
    EXPECT_FALSE(voice.finished());
    EXPECT_FALSE(voice.audible());
    voice.resume();
    // Played time is 0.1 + 0.3 = 0.4 s of 0.5. Had the 0.2 s pause counted, the voice would have
    // finished by now.
    listen(device, 0.3f);
    EXPECT_FALSE(voice.finished());
    // This brings the played time to 0.55 s, past the end.
    listen(device, 0.15f);
    EXPECT_TRUE(voice.finished());
}

TEST(SilentDevice, KeepsTimeForTheClipsLengthScaledByPitch) {
    AudioDevice device(AudioOutput::Silent);
    ASSERT_TRUE(device.silent());
    auto clip = AudioClip::tone(440.0f, 0.5f);
    struct Case {
        float pitch;
        int framesAudible;  // 0.1 s frames
    };
    // The clip lasts 0.5 s / pitch: 0.5 s is 5 steps, 0.25 s ends within the third step, and 1 s
    // is 10.
    for (Case c : {Case{1.0f, 5}, Case{2.0f, 3}, Case{0.5f, 10}}) {
        VoiceParams p;
        p.pitch = c.pitch;
        AudioVoice voice(device, clip, p);
        int audible = 0;
        // The cap of 100 turns a voice that never ends into a failure and not a hang.
        while (voice.audible() && audible < 100) {
            voice.advance(0.1f);
            ++audible;
        }
        EXPECT_EQ(audible, c.framesAudible) << c.pitch;
    }
    VoiceParams looping;
    looping.loop = true;
    AudioVoice loop(device, clip, looping);
    for (int i = 0; i < 12; ++i) loop.advance(0.1f);
    EXPECT_TRUE(loop.audible());
    // Twelve steps make 1.2 s, which is two full loops of 0.5 s and 0.2 s into the third.
    EXPECT_NEAR(loop.time(), 0.2f, 1e-4f);
    loop.pause();
    loop.advance(1.0f);
    EXPECT_NEAR(loop.time(), 0.2f, 1e-4f);
}

TEST(DefaultDevice, OpensOrFallsBackToSilence) {
    AudioDevice device(AudioOutput::Default);
    // On a machine without sound this is silent; either way a clip keeps time.
    VoiceParams p;
    AudioVoice voice(device, AudioClip::tone(440.0f, 0.05f), p);
    EXPECT_FALSE(voice.finished());
    EXPECT_FALSE(device.description().empty());
}

}  // namespace
}  // namespace zz
