/*
 * Runs a world's sound on a device opened on first use, and registers the loader that turns asset
 * names into clips. Sources and listeners are held as raw pointers; with a device open, render()
 * places the last listener added, refreshes the sources and then has the device collect buffers.
 * Volume reaches the device only through the listener's settings, so applyListener() runs when a
 * device opens and whenever the volume or the listeners change.
 */
#include "engine/audio/Audio.h"
#include "engine/core/Profiler.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OggDecoder.h"
#include "engine/audio/SoundSet.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zz {
namespace {

// Read once by each Audio when it is constructed; a later change leaves existing worlds on their
// own output.
AudioOutput gDefaultOutput = AudioOutput::Default;

// "stream:audio/x.ogg": an Ogg Vorbis file played from its encoded bytes whatever its length.
std::shared_ptr<AudioClip> streamedClip(const std::string& name, std::string& error) {
    // 7 is the length of "stream:", so "stream:audio/x.ogg" leaves "audio/x.ogg".
    const std::string file = name.substr(7);
    const std::string path = Assets::path(file);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    if (!file.ends_with(".ogg")) {
        error = name + ": only Ogg Vorbis files stream";
        return nullptr;
    }
    try {
        return OggDecoder::load(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), path, true);
    } catch (const AudioClipError& e) {
        error = e.what();
        return nullptr;
    }
}

// Clips are assets: scene files name them and the same name gives the same clip. Besides
// files and generated sounds a name may ask for streaming ("stream:...") or name a set of
// takes ("audio/zombie_groan_*.ogg").
const bool gClipLoader = [] {
    // The "stream:" test has to precede fromAssetName, which rejects a name with a colon unless it
    // is a generated sound. Only a clip that loaded gets its asset name; otherwise null goes back
    // with `error`.
    Assets::registerLoader<AudioClip>([](const std::string& name, std::string& error) {
        std::shared_ptr<AudioClip> clip;
        if (name.starts_with("stream:")) clip = streamedClip(name, error);
        else if (SoundSet::isPattern(name)) clip = SoundSet::fromPattern(name, error);
        else clip = AudioClip::fromAssetName(name, error);
        if (clip) clip->setAssetName(name);
        return clip;
    });
    return true;
}();

}  // namespace

Audio::Audio(World& world) : WorldSystem(world), _output(gDefaultOutput) { (void)gClipLoader; }

// Members are destroyed after this body, so the sources drop their voices while the device still
// exists.
Audio::~Audio() {
    for (AudioSource* s : _sources) s->dropVoices();
}

void Audio::setDefaultOutput(AudioOutput output) { gDefaultOutput = output; }
AudioOutput Audio::defaultOutput() { return gDefaultOutput; }

// Voices go before the device they play on. No new device opens here: the next device() call
// creates it with the new output.
void Audio::setOutput(AudioOutput output) {
    for (AudioSource* s : _sources) s->dropVoices();
    _device.reset();
    _output = output;
}

// applyListener() does nothing without a device, so volume and listener changes made earlier reach
// the new device only through the call here.
AudioDevice& Audio::device() {
    if (!_device) {
        _device = std::make_unique<AudioDevice>(_output);
        if (_output != AudioOutput::Silent && _device->silent()) log("Audio: " + _device->description());
        applyListener();
    }
    return *_device;
}

void Audio::renderSamples(float* out, int frames) { device().render(out, frames); }

void Audio::applyListener() {
    if (!_device) return;
    AudioListener* l = activeListener();
    if (!l) {
        _device->setListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.0f);  // nobody hears anything
        return;
    }
    const Transform& t = l->transform();
    _device->setListener(t.position(), t.forward(), t.up(), _volume);
}

// The listener is placed again on each pass because its transform may have moved. While paused,
// sources are refreshed with a step of 0, so they still get their turn but no time passes for
// them.
void Audio::render() {
    ZZ_PROFILE_SCOPE("Audio");
    if (!_device) return;
    applyListener();
    const float dt = _paused ? 0.0f : world().clock().unscaledDeltaTime;
    // Refreshing may end a temporary one-shot object; that only happens at the end of the frame.
    for (size_t i = 0; i < _sources.size(); ++i) _sources[i]->refresh(dt);
    _device->collectBuffers();
}

// Without a device the value is only stored, and device() applies it on opening.
void Audio::setVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    applyListener();
}

void Audio::setPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    for (AudioSource* s : _sources) s->pauseVoices(paused);
}

Audio* Audio::current() {
    World* w = World::current();
    return w ? &w->system<Audio>() : nullptr;
}

float Audio::globalVolume() {
    Audio* a = current();
    return a ? a->volume() : 1.0f;
}

void Audio::setGlobalVolume(float volume) {
    if (Audio* a = current()) a->setVolume(volume);
}

// A source already listed is not added again; a duplicate would be refreshed twice per frame, with
// its time step counted twice.
void Audio::addSource(AudioSource* source) {
    if (std::find(_sources.begin(), _sources.end(), source) == _sources.end()) _sources.push_back(source);
}

void Audio::removeSource(AudioSource* source) {
    _sources.erase(std::remove(_sources.begin(), _sources.end(), source), _sources.end());
}

// Removing first moves a known listener to the end, where activeListener() looks: adding A to [A,
// B] gives [B, A], and A hears.
void Audio::addListener(AudioListener* listener) {
    removeListener(listener);
    _listeners.push_back(listener);
    applyListener();
}

// If the active listener goes, the one added before it takes over at once; with none left, the
// device is muted.
void Audio::removeListener(AudioListener* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
    applyListener();
}

}  // namespace zz
