// Ogg Vorbis clips: decoded whole or streamed through the loopback device, checked against the
// known signals content/audio/test_sounds.py encodes, and damaged files refused by name.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OggDecoder.h"
#include "engine/core/Asset.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace zz {
namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector and no error,
// so the caller checks the size.
std::vector<uint8_t> contentFile(const std::string& name) {
    std::ifstream in(Assets::path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Takes n samples, stride apart. With interleaved stereo, a stride of 2 measures one channel: the
// left from s, the right from s + 1. No samples give 0.
double rms(const float* s, size_t n, int stride) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i * stride]) * s[i * stride];
    return n ? std::sqrt(sum / n) : 0.0;
}

// Frequency from rising zero crossings, interpolated between samples.
double frequency(const std::vector<double>& s, int rate) {
    // Positions are never negative, so -1 marks that no crossing has been seen yet.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            // Places the crossing on the straight line between two samples: values -1 and 3 at
            // positions 10 and 11 give 10 + 1/4 = 10.25.
            const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    // N crossings span N - 1 periods: 3 crossings over 200 samples at 44100 Hz give 2 × 44100 /
    // 200 = 441 Hz. Fewer than two have no period to measure, so the result is 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

TEST(OggClip, DecodedToneHasTheFrequencyLevelAndLengthItWasEncodedWith) {
    auto clip = AudioClip::loadFile(Assets::path("audio/test/tone_440.ogg"));
    ASSERT_FALSE(clip->streamed()) << "a one-second clip is decoded whole";
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_EQ(clip->frames(), 44100);
    // The middle of the clip, away from the codec's edges.
    std::vector<double> s;
    // Samples 4410 to 39690 run from 0.1 s to 0.9 s.
    for (int i = 4410; i < 39690; ++i) s.push_back(clip->samples()[i] / 32767.0);
    double sum = 0;
    for (double v : s) sum += v * v;
    EXPECT_NEAR(std::sqrt(sum / s.size()), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(frequency(s, 44100), 440.0, 0.5);
}

TEST(OggClip, DamagedFilesAreRefusedWithTheirNameAndWhereTheyBreak) {
    const std::vector<uint8_t> good = contentFile("audio/test/tone_440.ogg");
    ASSERT_GT(good.size(), 1000u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> flipped = good;
    // XOR with a nonzero mask is sure to change the byte, whatever it was, so the page no longer
    // matches its stored checksum.
    flipped[good.size() / 2] ^= 0x5a;
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    // The fixed part of an Ogg page header is 27 bytes, so a cut at 20 falls inside the very first
    // one.
    const Case cases[] = {
        {"cut in half", cut(good.size() / 2), "truncated: page"},
        {"cut inside the first page header", cut(20), "truncated: page 0 at byte 0 is cut short"},
        {"a flipped byte", flipped, "fails its checksum"},
        {"not Ogg at all", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not an Ogg Vorbis file"},
        {"junk after the end", trailing, "data after the end of the stream at byte"},
    };
    for (const Case& c : cases) {
        try {
            OggDecoder::load(c.bytes, "audio/bad.ogg");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const AudioClipError& e) {
            const std::string message = e.what();
            // rfind with position 0 can match only at the start, so the message must begin with
            // the file's name.
            EXPECT_EQ(message.rfind("audio/bad.ogg: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
        }
    }
    // A file cut exactly at a page boundary has every page whole but no end.
    size_t boundary = 0;
    // Every Ogg page begins with "OggS", so the first match past the middle is where a page
    // starts. Cutting there keeps the pages before it complete.
    for (size_t i = good.size() / 2; i + 4 < good.size(); ++i)
        if (std::equal(good.begin() + i, good.begin() + i + 4, "OggS")) {
            boundary = i;
            break;
        }
    ASSERT_GT(boundary, 0u);
    EXPECT_THROW(OggDecoder::load(cut(boundary), "audio/bad.ogg"), AudioClipError);
}

TEST(OggClip, LongClipsAndClipsMarkedForStreamingKeepOnlyTheirFile) {
    struct Case {
        const char* name;
        float seconds;
    };
    // The prefix forces streaming on a clip of one second, which is otherwise decoded whole. The
    // 80 s clip has no prefix and streams because of its length.
    for (Case c : {Case{"stream:audio/test/tone_440.ogg", 1.0f}, Case{"audio/hospital_ambience.ogg", 80.0f}}) {
        std::string error;
        auto clip = Assets::load<AudioClip>(c.name, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_TRUE(clip->streamed()) << c.name;
        // A streamed clip holds no decoded samples, so code that reads samples() must check
        // streamed() first. Its length is known all the same.
        EXPECT_TRUE(clip->samples().empty()) << c.name;
        EXPECT_NEAR(clip->length(), c.seconds, 0.001) << c.name;
    }
    std::string error;
    EXPECT_FALSE(Assets::load<AudioClip>("stream:audio/missing.ogg", &error));
    EXPECT_NE(error.find("audio/missing.ogg"), std::string::npos) << error;
}

class StreamWorld : public ::testing::Test {
protected:
    void SetUp() override {
        world.system<Audio>().setOutput(AudioOutput::Loopback);
        ASSERT_TRUE(world.system<Audio>().device().loopback());
        // Without a listener the output would be silent and the loudness checks would fail.
        world.createGameObject("listener")->addComponent<AudioListener>();
    }
    AudioSource* source(const std::string& clip, bool loop) {
        std::string error;
        auto c = Assets::load<AudioClip>(clip, &error);
        // An ASSERT macro returns without a value, so it cannot be used in a function that returns
        // a pointer. After a failed load the source is still returned, with a null clip.
        EXPECT_TRUE(c) << error;
        auto* s = world.createGameObject("music")->addComponent<AudioSource>();
        s->setPlayOnAwake(false);
        s->setLoop(loop);
        s->setClip(c);
        return s;
    }
    // One game frame of `dt`, then the mixer renders that much: stereo floats appended to `out`.
    void frame(float dt, std::vector<float>& out) {
        // The world runs first because its frame refills the streams that the mixer then drains.
        world.runFrame(dt);
        // Rounding gives a whole 735 frames for 1/60 s at 44100 Hz, where truncating could drop
        // one to float error.
        const int n = int(std::lround(dt * world.system<Audio>().device().sampleRate()));
        const size_t at = out.size();
        out.resize(at + size_t(n) * 2);
        // The pointer is taken after the resize, which may have moved the buffer.
        world.system<Audio>().renderSamples(out.data() + at, n);
    }
    World world;
};

TEST_F(StreamWorld, LoopingStreamPlaysOnPastItsEndWithoutAGap) {
    AudioSource* s = source("stream:audio/test/loop_pair.ogg", true);  // 0.5 s, 330 Hz left, 550 Hz right
    ASSERT_TRUE(s->clip()->streamed());
    s->play();
    std::vector<float> out;
    float lastTime = 0.0f;
    int wraps = 0;
    for (int i = 0; i < 120; ++i) {  // two seconds: four times through
        frame(1.0f / 60.0f, out);
        // Time falls back only when the loop starts over. Two seconds of a 0.5 s clip bring the
        // fourth wrap right at the end, so three are enough.
        if (s->time() < lastTime) ++wraps;
        lastTime = s->time();
        ASSERT_TRUE(s->isPlaying()) << "frame " << i;
    }
    EXPECT_GE(wraps, 3);
    // Every 5 ms of both channels is as loud as the tones (0.4 peak, 0.28 RMS): no gap anywhere.
    const size_t window = 220, frames = out.size() / 2;
    // Starts at 2205 frames, 50 ms in, to pass over the onset. The windows follow one another
    // without gaps, so a silent stretch at a seam pulls at least one of them down.
    for (size_t at = 2205; at + window < frames; at += window) {
        EXPECT_GT(rms(out.data() + 2 * at, window, 2), 0.2) << "left silent at " << at / 44100.0 << " s";
        ASSERT_GT(rms(out.data() + 2 * at + 1, window, 2), 0.2) << "right silent at " << at / 44100.0 << " s";
    }
    std::vector<double> left, right;
    for (size_t i = 2205; i < frames; ++i) {
        left.push_back(out[2 * i]);
        right.push_back(out[2 * i + 1]);
    }
    // Half a second holds 165 cycles of 330 Hz and 275 of 550 Hz, so both tones meet themselves in
    // phase at a seam. A 10 ms gap would stretch the measured span and read about 1.7 Hz low on
    // the left.
    EXPECT_NEAR(frequency(left, 44100), 330.0, 0.5) << "the loop keeps its phase across the seams";
    EXPECT_NEAR(frequency(right, 44100), 550.0, 0.5);
}

TEST_F(StreamWorld, StreamEndsAfterItsLengthAndComesBackAfterRunningDry) {
    AudioSource* once = source("stream:audio/test/tone_440.ogg", false);
    once->play();
    std::vector<float> out;
    for (int i = 0; i < 54; ++i) frame(1.0f / 60.0f, out);  // 0.9 s
    EXPECT_TRUE(once->isPlaying());
    for (int i = 0; i < 18; ++i) frame(1.0f / 60.0f, out);  // to 1.2 s
    EXPECT_FALSE(once->isPlaying());
    // Frame 48510 is at 1.1 s, and the window runs to 1.2 s, all after the end of the one-second
    // clip.
    EXPECT_LT(rms(out.data() + 2 * 48510, 4410, 2), 1e-3) << "silent after its end";
    // The same file decoded whole and played the same way sounds the same.
    once->setClip(Assets::load<AudioClip>("audio/test/tone_440.ogg"));
    ASSERT_FALSE(once->clip()->streamed());
    once->play();
    std::vector<float> whole;
    for (int i = 0; i < 60; ++i) frame(1.0f / 60.0f, whole);
    EXPECT_NEAR(rms(out.data() + 2 * 4410, 22050, 2) / rms(whole.data() + 2 * 4410, 22050, 2), 1.0, 0.01);
    double difference = 0;
    // Comparing by index works because each buffer starts with the first frame rendered after
    // play(). Only the left channel is compared, from 0.1 s to 0.6 s.
    for (size_t i = 4410; i < 4410 + 22050; ++i) difference += std::abs(out[2 * i] - whole[2 * i]);
    EXPECT_LT(difference / 22050, 1e-3) << "sample for sample";

    // A stall longer than the ring of buffers: the sound stops, then the next frame refills it.
    AudioSource* loop = source("stream:audio/test/loop_pair.ogg", true);
    loop->play();
    std::vector<float> stall(2 * 44100 * 3 / 2);
    // Renders 1.5 s in one go with no world frame in between, so nothing refills the stream. The
    // last half second must then be silent.
    world.system<Audio>().renderSamples(stall.data(), 44100 * 3 / 2);
    EXPECT_LT(rms(stall.data() + 2 * 44100, 22050, 2), 1e-3) << "ran dry";
    // Dropping the earlier output makes frame 0 the first one after the stall. Twelve frames give
    // 0.2 s, and the check covers 0.05 s to 0.15 s.
    out.clear();
    for (int i = 0; i < 12; ++i) frame(1.0f / 60.0f, out);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_GT(rms(out.data() + 2 * 2205, 4410, 2), 0.2) << "playing again";
}

TEST(SilentStream, StreamedClipsKeepTimeForTheirLength) {
    World world;
    world.system<Audio>().setOutput(AudioOutput::Silent);
    auto* s = world.createGameObject("music")->addComponent<AudioSource>();
    s->setPlayOnAwake(false);
    std::string error;
    s->setClip(Assets::load<AudioClip>("stream:audio/test/tone_440.ogg", &error));
    ASSERT_TRUE(s->clip()) << error;
    s->play();
    for (int i = 0; i < 9; ++i) world.runFrame(0.1f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.9f, 1e-3);
    // Brings the total to 1.05 s, past the one-second length. No samples are rendered here, so
    // world frames alone must end the stream.
    world.runFrame(0.15f);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace zz
