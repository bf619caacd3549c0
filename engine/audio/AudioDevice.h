#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace zz {

class AudioClip;

enum class AudioOutput {
    Default,   // the system's sound device; silent when none opens
    Loopback,  // mixed into memory on request (tests check what would be heard)
    Silent,    // no device: sounds keep time but make no sound (headless runs)
};

// One OpenAL device and context, or none at all when silent. The world is left-handed
// (+z forward) and OpenAL right-handed (-z forward), so positions and directions cross
// this boundary with z negated.
class AudioDevice {
public:
    // Opens the output; when the system device fails, the device is silent (see silent()).
    explicit AudioDevice(AudioOutput output, int loopbackRate = 44100);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    AudioOutput requested() const { return _requested; }
    bool silent() const { return _context == nullptr; }
    bool loopback() const { return _loopback; }
    const std::string& description() const { return _description; }
    int sampleRate() const { return _rate; }

    void makeCurrent() const;
    // Mixes `frames` stereo frames of 32-bit float into `out` (2 * frames values).
    // Only for loopback devices; a silent device writes zeros.
    void render(float* out, int frames);

    void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up, float gain);

    // The OpenAL buffer holding a clip, uploaded on first use.
    uint32_t buffer(const std::shared_ptr<AudioClip>& clip);
    // Forgets buffers of clips that nobody holds any more (only when no source plays them).
    void collectBuffers();

    uint32_t acquireSource();
    void releaseSource(uint32_t source);

    static glm::vec3 toAl(const glm::vec3& v) { return {v.x, v.y, -v.z}; }

private:
    AudioOutput _requested;
    ALCdevice_struct* _device = nullptr;
    ALCcontext_struct* _context = nullptr;
    bool _loopback = false;
    int _rate = 44100;
    std::string _description;
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        uint32_t name = 0;
    };
    std::unordered_map<uint64_t, Buffer> _buffers;
    std::vector<uint32_t> _freeSources;
    int _sourcesInUse = 0;
};

}  // namespace zz
