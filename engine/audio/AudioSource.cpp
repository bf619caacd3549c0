/*
 * Turns the component's settings into voices: play() and playOneShot() choose a clip through
 * take(), build parameters with params() and start an AudioVoice. A changed setting reaches a
 * running voice only when refresh() applies fresh parameters, after it has advanced the voices and
 * dropped finished ones. The source's own pause covers the main voice alone, while a pause of the
 * audio system covers one-shots too. Voices refer to the device, so dropVoices() has to run before
 * the device goes.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundSet.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>

namespace zz {

ZZ_DEFINE_COMPONENT(AudioSource) {
    type.field("clip", &AudioSource::_clip);
    // The ranges of volume, pitch and blend repeat the limits their setters clamp to, so change
    // both together; the distance setters enforce only the lower bound.
    type.field("volume", &AudioSource::_volume).range(0.0f, 1.0f);
    type.field("pitch", &AudioSource::_pitch).range(-3.0f, 3.0f);
    type.field("loop", &AudioSource::_loop);
    type.field("mute", &AudioSource::_mute);
    type.field("playOnAwake", &AudioSource::_playOnAwake);
    type.field("spatialBlend", &AudioSource::_spatialBlend).range(0.0f, 1.0f);
    type.field("minDistance", &AudioSource::_minDistance).range(0.0f, 1e6f);
    type.field("maxDistance", &AudioSource::_maxDistance).range(0.0f, 1e6f);
    type.message("Play", &AudioSource::play);
    type.message("Stop", &AudioSource::stop);
}

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves the main voice running; one-shots play on either way.
    if (clip != _clip) _main.reset();
    _clip = std::move(clip);
}

void AudioSource::setVolume(float v) { _volume = std::clamp(v, 0.0f, 1.0f); }
void AudioSource::setPitch(float p) { _pitch = std::clamp(p, -3.0f, 3.0f); }
void AudioSource::setSpatialBlend(float b) { _spatialBlend = std::clamp(b, 0.0f, 1.0f); }
void AudioSource::setMinDistance(float d) { _minDistance = std::max(0.0f, d); }
void AudioSource::setMaxDistance(float d) { _maxDistance = std::max(0.0f, d); }

// Null for a disabled source, which makes play() and playOneShot() do nothing there; otherwise a
// voice could start after onDisable() had taken the source off the audio system.
AudioDevice* AudioSource::device() const {
    if (!isActiveAndEnabled()) return nullptr;
    return &world().system<Audio>().device();
}

VoiceParams AudioSource::params(float volumeScale, float pitchScale) const {
    VoiceParams p;
    // Muting only zeroes the gain, so the voice keeps running and unmuting is heard further into
    // the clip.
    p.gain = _mute ? 0.0f : _volume * volumeScale;
    p.pitch = _pitch * pitchScale;
    p.loop = _loop;
    p.spatialBlend = _spatialBlend;
    p.position = transform().position();
    p.minDistance = _minDistance;
    p.maxDistance = _maxDistance;
    return p;
}

AudioSource::Take AudioSource::take(const std::shared_ptr<AudioClip>& clip) {
    const auto* set = dynamic_cast<const SoundSet*>(clip.get());
    if (!set) return {clip, 1.0f};
    Take t{set->pick(_lastTake), set->pickPitch()};
    _lastTake = t.clip.get();
    return t;
}

void AudioSource::play() {
    AudioDevice* d = device();
    if (!d || !_clip) return;
    _paused = false;
    // Resetting first also returns the old OpenAL source to the device before the new voice asks
    // for one.
    _main.reset();  // a new play starts from the beginning
    Take t = take(_clip);
    _mainPitchScale = t.pitch;
    _main = std::make_unique<AudioVoice>(*d, std::move(t.clip), params(1.0f, _mainPitchScale));
    // An AudioVoice starts sounding in its constructor, so under a system-wide pause it is paused
    // at once; pauseVoices(false) resumes it later.
    if (world().system<Audio>().paused()) _main->pause();
}

void AudioSource::stop() {
    _main.reset();
    _oneShots.clear();
    _paused = false;
}

void AudioSource::pause() {
    _paused = true;
    if (_main) _main->pause();
}

void AudioSource::unPause() {
    _paused = false;
    // During a system-wide pause only the flag is cleared, and the voice waits for
    // pauseVoices(false).
    if (_main && !world().system<Audio>().paused()) _main->resume();
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    AudioDevice* d = device();
    if (!d || !clip) return;
    Take t = take(clip);
    VoiceParams p = params(std::max(0.0f, volumeScale), t.pitch);
    p.loop = false;
    OneShot shot{std::make_unique<AudioVoice>(*d, std::move(t.clip), p), std::max(0.0f, volumeScale), t.pitch};
    if (world().system<Audio>().paused()) shot.voice->pause();
    _oneShots.push_back(std::move(shot));
}

bool AudioSource::isPlaying() const {
    if (_main && !_paused && !_main->finished()) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(), [](const OneShot& s) { return !s.voice->finished(); });
}

float AudioSource::time() const { return _main ? _main->time() : 0.0f; }

std::shared_ptr<AudioClip> AudioSource::playingClip() const {
    return _main && !_main->finished() ? _main->clip() : nullptr;
}

void AudioSource::playClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume) {
    World* w = World::current();
    if (!w || !clip) return;
    GameObject* go = w->createGameObject("One shot audio");
    go->transform().setPosition(position);
    auto* source = go->addComponent<AudioSource>();
    // Keeps onEnable() from starting the clip a second time, should it run after the clip is set.
    source->_playOnAwake = false;
    source->_spatialBlend = 1.0f;
    source->setVolume(volume);
    source->setClip(std::move(clip));
    source->_destroyWhenDone = true;
    source->play();
}

void AudioSource::refresh(float dt) {
    if (_main) {
        // Advancing comes before the finished check because it moves the silent clock and tops up
        // a stream.
        _main->advance(dt);
        if (_main->finished()) _main.reset();
        else _main->apply(params(1.0f, _mainPitchScale));
    }
    for (OneShot& s : _oneShots) s.voice->advance(dt);
    _oneShots.erase(std::remove_if(_oneShots.begin(), _oneShots.end(),
                                   [](const OneShot& s) { return s.voice->finished(); }),
                    _oneShots.end());
    for (OneShot& s : _oneShots) {
        VoiceParams p = params(s.volumeScale, s.pitchScale);
        // params() copies the source's loop setting, which would turn a running one-shot into an
        // endless one.
        p.loop = false;
        s.voice->apply(p);
    }
    // Last, so nothing here touches the object once it is handed over for destruction.
    if (_destroyWhenDone && !isPlaying()) world().destroy(&gameObject());
}

void AudioSource::pauseVoices(bool paused) {
    auto set = [paused](AudioVoice& v) {
        if (paused) v.pause();
        else v.resume();
    };
    // A main voice paused through pause() is left out, so the end of a system-wide pause does not
    // restart it.
    if (_main && !_paused) set(*_main);
    for (OneShot& s : _oneShots) set(*s.voice);
}

void AudioSource::dropVoices() {
    _main.reset();
    _oneShots.clear();
}

void AudioSource::onEnable() {
    world().system<Audio>().addSource(this);
    if (_playOnAwake && _clip) play();
}

void AudioSource::onDisable() {
    stop();
    if (Audio* audio = world().findSystem<Audio>()) audio->removeSource(this);
}

}  // namespace zz
