#include "engine/audio/AudioStream.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/OggDecoder.h"

#include <AL/al.h>

namespace zz {

AudioStream::AudioStream(AudioDevice& device, uint32_t source, const std::shared_ptr<AudioClip>& clip)
    : _device(device), _source(source), _decoder(std::make_unique<OggDecoder>(clip->stream())) {
    _device.makeCurrent();
    alGenBuffers(kBuffers, _names);
    _free.assign(_names, _names + kBuffers);
    _format = _decoder->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    _block.resize(static_cast<size_t>(kBlockFrames) * _decoder->channels());
    alSourcei(_source, AL_BUFFER, 0);
    alSourcei(_source, AL_LOOPING, AL_FALSE);
}

AudioStream::~AudioStream() {
    _device.makeCurrent();
    alDeleteBuffers(kBuffers, _names);
}

int AudioStream::fill(bool loop) {
    int done = 0;
    while (done < kBlockFrames) {
        const int n = _decoder->read(_block.data() + static_cast<size_t>(done) * _decoder->channels(),
                                     kBlockFrames - done);
        done += n;
        if (n > 0) continue;
        // The end of the clip: a loop carries straight on from its start in the same block.
        if (!loop || _decoder->frames() == 0 || _decoder->position() == 0) {
            _ended = true;
            break;
        }
        _decoder->rewind();
    }
    return done;
}

void AudioStream::refill(bool loop) {
    _device.makeCurrent();
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !_queue.empty(); --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(_source, 1, &b);
        _queue.pop_front();
        _free.push_back(b);
    }
    if (loop) _ended = false;  // a stream may be told to loop after it ran to its end
    while (!_free.empty() && !_ended) {
        const int64_t start = _decoder->position();
        const int frames = fill(loop);
        if (frames == 0) break;
        const ALuint b = _free.back();
        _free.pop_back();
        alBufferData(b, _format, _block.data(), static_cast<ALsizei>(frames * _decoder->channels() * sizeof(int16_t)),
                     _decoder->sampleRate());
        alSourceQueueBuffers(_source, 1, &b);
        _queue.push_back({b, start, frames});
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // Ran dry (the game stalled longer than the ring lasts): carry on from what is queued.
    // (A stopped source counts its whole queue as processed, so what is queued now is unheard.)
    if (state == AL_STOPPED && !_queue.empty()) alSourcePlay(_source);
}

float AudioStream::time() const {
    if (_queue.empty()) return static_cast<float>(_decoder->frames()) / static_cast<float>(_decoder->sampleRate());
    _device.makeCurrent();
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    int64_t into = offset;
    for (const Queued& q : _queue) {
        if (into < q.frames) {
            int64_t frame = q.start + into;
            if (_decoder->frames() > 0) frame %= _decoder->frames();
            return static_cast<float>(frame) / static_cast<float>(_decoder->sampleRate());
        }
        into -= q.frames;
    }
    const Queued& last = _queue.back();
    return static_cast<float>(last.start + last.frames) / static_cast<float>(_decoder->sampleRate());
}

}  // namespace zz
