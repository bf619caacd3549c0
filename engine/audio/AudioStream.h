#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace zz {

class AudioClip;
class AudioDevice;
class OggDecoder;

// Feeds a streamed clip to one OpenAL source through a small ring of buffers: each frame the
// buffers the source has finished are decoded into again and queued behind the others. A
// looping stream runs on from the clip's end into its start inside the same buffer, so the
// loop has no seam; a source that ran dry (a long stall) is started again.
class AudioStream {
public:
    AudioStream(AudioDevice& device, uint32_t source, const std::shared_ptr<AudioClip>& clip);
    ~AudioStream();  // the source must have let go of the buffers (releaseSource does)
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    void refill(bool loop);
    // The decoder has handed out its last frame and no loop goes on.
    bool ended() const { return _ended; }
    float time() const;  // seconds into the clip of what is heard now

    static constexpr int kBuffers = 4;
    static constexpr int kBlockFrames = 8192;  // 0.19 s at 44.1 kHz: the ring holds 0.74 s

private:
    int fill(bool loop);  // decodes the next block into _block; returns its frames

    AudioDevice& _device;
    uint32_t _source;
    std::unique_ptr<OggDecoder> _decoder;
    std::vector<uint32_t> _free;  // buffers not queued
    uint32_t _names[kBuffers] = {};
    struct Queued {
        uint32_t buffer;
        int64_t start;  // clip frame of its first sample
        int frames;
    };
    std::deque<Queued> _queue;
    std::vector<int16_t> _block;
    bool _ended = false;
    int _format = 0;
};

}  // namespace zz
