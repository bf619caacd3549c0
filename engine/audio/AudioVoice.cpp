#include "engine/audio/AudioVoice.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Log.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

namespace zz {

AudioVoice::AudioVoice(AudioDevice& device, std::shared_ptr<AudioClip> clip, const VoiceParams& params)
    : _device(device), _clip(std::move(clip)) {
    _source = _device.acquireSource();
    if (_source && _clip && _clip->streamed()) {
        try {
            _stream = std::make_unique<AudioStream>(_device, _source, _clip);
        } catch (const std::exception& e) {
            log(std::string("Audio: ") + e.what());
            _device.releaseSource(_source);
            _source = 0;
            _clip.reset();  // heard as finished
        }
    } else if (_source) {
        alSourcei(_source, AL_BUFFER, static_cast<ALint>(_device.buffer(_clip)));
        alSourcef(_source, AL_SEC_OFFSET, 0.0f);
    }
    apply(params);
    if (_stream) _stream->refill(_loop);
    if (_source) alSourcePlay(_source);
}

AudioVoice::~AudioVoice() {
    _device.releaseSource(_source);  // unqueues a stream's buffers before they go
    _stream.reset();
}

void AudioVoice::apply(const VoiceParams& p) {
    _loop = p.loop;
    _pitch = std::max(0.0f, p.pitch);
    if (!_source) return;
    _device.makeCurrent();
    const float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
    alSourcef(_source, AL_GAIN, std::max(0.0f, p.gain));
    alSourcef(_source, AL_PITCH, std::clamp(_pitch, 0.01f, 10.0f));
    // A stream loops by decoding on from its start; the source only ever sees a queue.
    alSourcei(_source, AL_LOOPING, _loop && !_stream ? AL_TRUE : AL_FALSE);
    if (blend <= 0.0f) {
        // Plain sound: at the listener, no fall-off.
        alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
    } else {
        const glm::vec3 at = AudioDevice::toAl(p.position);
        alSourcei(_source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(_source, AL_POSITION, at.x, at.y, at.z);
        // Partly positioned sounds fall off more gently; the direction still pans them.
        alSourcef(_source, AL_ROLLOFF_FACTOR, blend);
        alSourcef(_source, AL_REFERENCE_DISTANCE, std::max(0.01f, p.minDistance));
        alSourcef(_source, AL_MAX_DISTANCE, std::max(p.minDistance, p.maxDistance));
    }
}

void AudioVoice::pause() {
    if (_paused) return;
    _paused = true;
    if (_source) alSourcePause(_source);
}

void AudioVoice::resume() {
    if (!_paused) return;
    _paused = false;
    if (_source && !finished()) alSourcePlay(_source);
}

void AudioVoice::advance(float dt) {
    if (_stream && !_paused) _stream->refill(_loop);
    if (_source || _paused || !_clip) return;
    _position += static_cast<double>(dt) * _pitch;
    const double length = _clip->length();
    if (_loop && length > 0.0 && _position >= length) _position = std::fmod(_position, length);
}

bool AudioVoice::finished() const {
    if (!_clip || _clip->frames() == 0) return true;
    if (_source) {
        ALint state = AL_STOPPED;
        _device.makeCurrent();
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        const bool stopped = state == AL_STOPPED || state == AL_INITIAL;
        // A stream that ran dry before its end is started again by the next refill.
        return stopped && (!_stream || _stream->ended());
    }
    // Half a sample of slack: frame times summed in floats land just short of the end.
    return !_loop && _position + 0.5 / _clip->sampleRate() >= _clip->length();
}

float AudioVoice::time() const {
    if (_stream) return _stream->time();
    if (_source) {
        ALfloat t = 0.0f;
        _device.makeCurrent();
        alGetSourcef(_source, AL_SEC_OFFSET, &t);
        return t;
    }
    return static_cast<float>(std::min<double>(_position, _clip ? _clip->length() : 0.0));
}

}  // namespace zz
