#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioClip.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdlib>
#include <cstring>

namespace zz {
namespace {

// The loopback entry points are an extension: look them up rather than link them.
LPALCLOOPBACKOPENDEVICESOFT loopbackOpen() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT renderSamples() {
    static auto fn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return fn;
}

}  // namespace

AudioDevice::AudioDevice(AudioOutput output, int loopbackRate) : _requested(output) {
    if (output == AudioOutput::Silent) {
        _description = "silent";
        return;
    }
    if (output == AudioOutput::Loopback) {
        // Mixing into memory needs no sound card: keep OpenAL from probing every system
        // backend (ALSA, JACK, PulseAudio), which prints errors on a machine without one. A
        // choice of drivers made in the environment stands; it only counts before OpenAL's
        // first use in the process.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        auto open = loopbackOpen();
        _device = open ? open(nullptr) : nullptr;
        if (_device) {
            _rate = loopbackRate;
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY, loopbackRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
            _context = alcCreateContext(_device, attrs);
            _loopback = _context != nullptr && renderSamples() != nullptr;
        }
    } else {
        // SDL's dummy audio driver is the environment's way of asking for no sound: OpenAL's
        // null backend then, rather than probing the system's and printing their errors.
        if (const char* sdl = std::getenv("SDL_AUDIODRIVER"); sdl && std::strcmp(sdl, "dummy") == 0)
            ::setenv("ALSOFT_DRIVERS", "null", 0);
        // A machine without sound fails here; that is a normal, silent run.
        _device = alcOpenDevice(nullptr);
        if (_device) {
            _context = alcCreateContext(_device, nullptr);
            ALCint rate = 0;
            alcGetIntegerv(_device, ALC_FREQUENCY, 1, &rate);
            if (rate > 0) _rate = rate;
        }
    }
    if (!_context) {
        if (_device) alcCloseDevice(_device);
        _device = nullptr;
        _description = "silent (no sound device)";
        return;
    }
    const ALCchar* name = alcGetString(_device, ALC_DEVICE_SPECIFIER);
    _description = _loopback ? "loopback" : (name ? name : "sound device");
    makeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.0f);
}

AudioDevice::~AudioDevice() {
    if (!_context) return;
    makeCurrent();
    for (uint32_t s : _freeSources) alDeleteSources(1, &s);
    for (auto& [id, b] : _buffers) alDeleteBuffers(1, &b.name);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

void AudioDevice::makeCurrent() const {
    if (_context && alcGetCurrentContext() != _context) alcMakeContextCurrent(_context);
}

void AudioDevice::render(float* out, int frames) {
    if (!_loopback) {
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    makeCurrent();
    renderSamples()(_device, out, frames);
}

void AudioDevice::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up, float gain) {
    if (silent()) return;
    makeCurrent();
    const glm::vec3 p = toAl(position), f = toAl(forward), u = toAl(up);
    const ALfloat orientation[] = {f.x, f.y, f.z, u.x, u.y, u.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, gain);
}

uint32_t AudioDevice::buffer(const std::shared_ptr<AudioClip>& clip) {
    if (silent() || !clip) return 0;
    auto it = _buffers.find(clip->id());
    if (it != _buffers.end()) return it->second.name;
    makeCurrent();
    ALuint name = 0;
    alGenBuffers(1, &name);
    const auto& s = clip->samples();
    alBufferData(name, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                 static_cast<ALsizei>(s.size() * sizeof(int16_t)), clip->sampleRate());
    _buffers[clip->id()] = Buffer{clip, name};
    return name;
}

void AudioDevice::collectBuffers() {
    if (silent() || _sourcesInUse > 0) return;
    makeCurrent();
    for (auto it = _buffers.begin(); it != _buffers.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.name);
            it = _buffers.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t AudioDevice::acquireSource() {
    if (silent()) return 0;
    makeCurrent();
    ALuint s = 0;
    if (!_freeSources.empty()) {
        s = _freeSources.back();
        _freeSources.pop_back();
    } else {
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;  // out of voices: this sound is not heard
    }
    ++_sourcesInUse;
    return s;
}

void AudioDevice::releaseSource(uint32_t s) {
    if (silent() || s == 0) return;
    makeCurrent();
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    _freeSources.push_back(s);
    --_sourcesInUse;
}

}  // namespace zz
