/*
 * Checks the clip makers, the WAVE encoder and decoder, and the parsing of asset names by
 * comparing exact samples, levels and error texts. Generated clips are measured directly or sent
 * through encodeWav and back, while byte vectors built by wav() reach decodeWav without touching
 * the encoder. Decoding and loading report failure by throwing AudioClipError, whereas
 * fromAssetName returns null and fills the caller's error string. The tests share no state.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace zz {
namespace {

TEST(AudioClip, GeneratedToneHasItsLengthAndLoudness) {
    auto clip = AudioClip::tone(441.0f, 0.5f, 0.5f, 44100);
    EXPECT_EQ(clip->frames(), 22050);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->channels(), 1);
    double sum = 0;
    for (int16_t s : clip->samples()) sum += double(s) * s;
    // A sine of peak A has an RMS of A/√2, so a peak of 0.5 should measure about 0.354 once
    // samples are scaled by 32767.
    const double rms = std::sqrt(sum / clip->samples().size()) / 32767.0;
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.002);
    EXPECT_EQ(clip->samples()[0], 0);
    // One period is 44100 / 441 = 100 samples, so sample 25 is the peak: 0.5 × 32767 = 16383.5,
    // rounded to 16384.
    EXPECT_EQ(clip->samples()[25], 16384);  // a quarter period of 441 Hz at 44.1 kHz
}

TEST(AudioClip, WavRoundTripKeepsSamples) {
    auto clip = AudioClip::noise(0.1f, 0.8f, 7, 22050);
    auto back = AudioClip::decodeWav(clip->encodeWav(), "noise.wav");
    EXPECT_EQ(back->sampleRate(), 22050);
    EXPECT_EQ(back->channels(), 1);
    // Exact equality is fair even for noise, because the 16-bit samples are stored without loss.
    EXPECT_EQ(back->samples(), clip->samples());
}

// Builds a WAVE file by hand so the decoder is checked against the format, not against itself.
std::vector<uint8_t> wav(int format, int channels, int bits, const std::vector<uint8_t>& data, int rate = 8000) {
    std::vector<uint8_t> b;
    // Writes the low n bytes of v, lowest first, as WAVE requires: put(16, 4) appends 10 00 00 00
    // in hex.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts everything after itself: "WAVE", the fmt header and its 16 bytes, the
    // LIST header and its 4, the data header and the payload. Two bytes of data give 50.
    put(uint32_t(4 + 8 + 16 + 8 + 4 + 8 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(uint32_t(format), 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    // Bytes per second, then bytes per frame: 16-bit stereo at 8000 Hz gives 32000 and 4.
    put(uint32_t(rate * channels * bits / 8), 4);
    put(uint32_t(channels * bits / 8), 2);
    put(uint32_t(bits), 2);
    tag("LIST");  // an unrelated chunk the reader must skip
    put(4, 4);
    tag("INFO");
    tag("data");
    put(uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(AudioClip, DecodesEveryPcmWidthAndFloat) {
    struct Case {
        int format, bits;
        std::vector<uint8_t> data;
        std::vector<int16_t> expected;
    };
    float half = 0.5f, minusOne = -1.0f;
    std::vector<uint8_t> floats(8);
    std::memcpy(floats.data(), &half, 4);
    std::memcpy(floats.data() + 4, &minusOne, 4);
    // 8-bit samples are unsigned around 128, so 255 becomes (255 - 128) × 256 = 32512. Wider
    // integers keep their top 16 bits: the 24-bit value 0x4000ff becomes 0x4000, which is 16384.
    // Floats are scaled by 32767, so -1 gives -32767 and not -32768.
    const Case cases[] = {
        {1, 8, {128, 255, 0}, {0, 32512, -32768}},
        {1, 16, {0x00, 0x40, 0x00, 0x80}, {16384, -32768}},
        {1, 24, {0xff, 0x00, 0x40, 0x00, 0x00, 0x80}, {16384, -32768}},
        {1, 32, {0, 0, 0x00, 0x40}, {16384}},
        {3, 32, floats, {16384, -32767}},
    };
    for (const Case& c : cases) {
        auto clip = AudioClip::decodeWav(wav(c.format, 1, c.bits, c.data), "t.wav");
        EXPECT_EQ(clip->samples(), c.expected) << c.bits << " bits";
        EXPECT_EQ(clip->sampleRate(), 8000);
    }
    auto stereo = AudioClip::decodeWav(wav(1, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0}), "s.wav");
    EXPECT_EQ(stereo->channels(), 2);
    EXPECT_EQ(stereo->frames(), 2);
}

TEST(AudioClip, BrokenFilesAreRejectedWithTheirNameAndReason) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    std::vector<uint8_t> noData = wav(1, 1, 16, {});
    // The RIFF size still counts the 8 bytes removed here, yet the error expected is the missing
    // chunk.
    noData.resize(noData.size() - 8);  // drop the data chunk header
    const Case cases[] = {
        {{'n', 'o', 'p', 'e'}, "not a RIFF WAVE file"},
        {wav(1, 3, 16, {0, 0, 0, 0, 0, 0}), "3 channels"},
        {wav(2, 1, 4, {0}), "unsupported encoding (format 2, 4 bits)"},
        {wav(1, 1, 16, {0, 0}, 10), "sample rate 10"},
        {noData, "no \"data\" chunk"},
    };
    for (const Case& c : cases) {
        try {
            AudioClip::decodeWav(c.bytes, "sounds/bad.wav");
            ADD_FAILURE() << "accepted, expected: " << c.expected;
        } catch (const AudioClipError& e) {
            // Searching for the name and reason joined by ": " also checks that they stand next to
            // each other in that order.
            EXPECT_NE(std::string(e.what()).find(std::string("sounds/bad.wav: ") + c.expected), std::string::npos)
                << e.what();
        }
    }
    EXPECT_THROW(AudioClip::decodeOgg({'O', 'g', 'g', 'S', 0, 0, 0}, "x.ogg"), AudioClipError);
    EXPECT_THROW(AudioClip::loadFile("/nonexistent/x.wav"), AudioClipError);
}

TEST(AudioClip, AssetNamesDescribeGeneratedSounds) {
    std::string error;
    auto tone = AudioClip::fromAssetName("tone:440:0.25", error);
    ASSERT_TRUE(tone) << error;
    EXPECT_FLOAT_EQ(tone->length(), 0.25f);
    auto noise = AudioClip::fromAssetName("noise:1", error);
    ASSERT_TRUE(noise) << error;
    EXPECT_FLOAT_EQ(noise->length(), 1.0f);
    // In turn: seconds missing, a frequency that is no number, a negative length, a field too
    // many, and an unknown kind of sound.
    for (const char* bad : {"tone:440", "tone:x:1", "noise:-1", "tone:440:1:2", "hum:3"}) {
        // Clearing first keeps the message of the previous name from satisfying this check.
        error.clear();
        EXPECT_FALSE(AudioClip::fromAssetName(bad, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    error.clear();
    // A missing file reached through an asset name gives null and a message, where loadFile above
    // throws.
    EXPECT_FALSE(AudioClip::fromAssetName("audio/does-not-exist.wav", error));
    EXPECT_NE(error.find("does-not-exist.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace zz
