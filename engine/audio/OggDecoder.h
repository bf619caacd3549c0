#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stb_vorbis;

namespace zz {

class AudioClip;

// The bytes of one Ogg Vorbis file, checked page by page before anything decodes them: every
// page whole, every checksum right and the last page marked as the stream's end, so a cut or
// damaged file is refused up front with the byte where it goes wrong.
struct OggFile {
    std::string name;  // for messages
    std::vector<uint8_t> bytes;

    // Throws AudioClipError naming the file and the place.
    static std::shared_ptr<const OggFile> check(std::vector<uint8_t> bytes, const std::string& name);
};

// Decodes an Ogg Vorbis stream to interleaved 16-bit frames, mono or stereo (wider streams
// are folded to stereo), a block at a time: a streamed clip keeps only its file in memory
// and one decoder per playing voice.
class OggDecoder {
public:
    explicit OggDecoder(std::shared_ptr<const OggFile> file);  // throws AudioClipError
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int64_t frames() const { return _frames; }
    const std::string& name() const { return _file->name; }

    // Fills up to `maxFrames` frames; returns how many, 0 at the end of the stream.
    int read(int16_t* out, int maxFrames);
    void rewind();
    // Frames handed out since the start (or the last rewind).
    int64_t position() const { return _position; }

    // Clips of at least this many seconds are streamed rather than decoded whole.
    static constexpr float kStreamSeconds = 8.0f;
    // A clip from an Ogg Vorbis file: decoded whole, or streamed when `stream` is set or it
    // is long. Throws AudioClipError.
    static std::shared_ptr<AudioClip> load(std::vector<uint8_t> bytes, const std::string& name, bool stream = false);
    // Every sample from the start to the end, at once.
    std::vector<int16_t> readAll();

private:
    std::shared_ptr<const OggFile> _file;
    stb_vorbis* _vorbis = nullptr;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    int64_t _position = 0;
};

}  // namespace zz
