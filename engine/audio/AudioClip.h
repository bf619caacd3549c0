#pragma once
#include "engine/core/Asset.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zz {

struct OggFile;

// A clip that cannot be read; the message names the file and what is wrong with it.
class AudioClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sound: interleaved 16-bit samples in memory, or a long Ogg Vorbis file streamed as it plays.
// Clips are shared assets; the same clip may play on many sources at once.
class AudioClip : public Asset {
public:
    AudioClip(std::vector<int16_t> samples, int channels, int sampleRate);
    // A clip whose samples are not held in memory: played from its encoded file a block at a
    // time, or (without a file) a set of variants that stand in for it.
    AudioClip(int channels, int sampleRate, int64_t frames, std::shared_ptr<const OggFile> stream);

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int64_t frames() const { return _frames; }
    // Seconds at pitch 1.
    float length() const { return static_cast<float>(frames()) / static_cast<float>(_sampleRate); }
    const std::vector<int16_t>& samples() const { return _samples; }  // empty when streamed
    bool streamed() const { return _stream != nullptr; }
    const std::shared_ptr<const OggFile>& stream() const { return _stream; }
    uint64_t id() const { return _id; }

    // Generated sounds, so levels need no recorded files for beeps, hums and hisses.
    static std::shared_ptr<AudioClip> tone(float frequency, float seconds, float amplitude = 0.5f,
                                           int sampleRate = 44100);
    static std::shared_ptr<AudioClip> noise(float seconds, float amplitude = 0.5f, uint32_t seed = 1,
                                            int sampleRate = 44100);
    static std::shared_ptr<AudioClip> silence(float seconds, int sampleRate = 44100);

    // RIFF WAVE (PCM 8/16/24/32-bit or 32-bit float) and Ogg Vorbis; throw AudioClipError.
    static std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& bytes, const std::string& name);
    static std::shared_ptr<AudioClip> decodeOgg(const std::vector<uint8_t>& bytes, const std::string& name);
    static std::shared_ptr<AudioClip> loadFile(const std::string& path);
    // Writes 16-bit PCM WAVE (for tools and tests).
    std::vector<uint8_t> encodeWav() const;

    // The asset loader. Names are content files ("audio/door.ogg", "audio/step.wav") or
    // generated sounds: "tone:FREQUENCY:SECONDS", "noise:SECONDS", "silence:SECONDS". The
    // audio system's loader also takes "stream:audio/x.ogg" (streamed whatever its length)
    // and sound-set patterns ("audio/zombie_groan_*.ogg", see SoundSet).
    static std::shared_ptr<AudioClip> fromAssetName(const std::string& name, std::string& error);

private:
    std::vector<int16_t> _samples;
    int _channels;
    int _sampleRate;
    int64_t _frames = 0;
    std::shared_ptr<const OggFile> _stream;
    uint64_t _id;
};

}  // namespace zz
