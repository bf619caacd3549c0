#pragma once
#include <glm/vec3.hpp>

#include <memory>

namespace zz {

class AudioClip;
class AudioDevice;
class AudioStream;

// How one voice is heard this frame.
struct VoiceParams {
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    float spatialBlend = 0.0f;  // 0 plain stereo, 1 fully positioned and attenuated
    glm::vec3 position{0.0f};   // world position
    float minDistance = 1.0f;   // full loudness up to here
    float maxDistance = 500.0f; // no further fall-off beyond here
};

// One clip playing once or looping: an OpenAL source (fed block by block for a streamed
// clip), or on a silent device a clock that runs for the clip's length so game code sees the
// same playing state either way.
class AudioVoice {
public:
    AudioVoice(AudioDevice& device, std::shared_ptr<AudioClip> clip, const VoiceParams& params);
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    void apply(const VoiceParams& params);
    void pause();
    void resume();
    // Advances the silent clock by `dt` real seconds; on a real device, tops up a stream.
    void advance(float dt);

    bool finished() const;
    bool paused() const { return _paused; }
    bool audible() const { return !_paused && !finished(); }
    float time() const;  // seconds into the clip
    const std::shared_ptr<AudioClip>& clip() const { return _clip; }

private:
    AudioDevice& _device;
    std::shared_ptr<AudioClip> _clip;
    uint32_t _source = 0;
    std::unique_ptr<AudioStream> _stream;
    bool _paused = false;
    bool _loop = false;
    float _pitch = 1.0f;
    double _position = 0.0;  // silent clock
};

}  // namespace zz
