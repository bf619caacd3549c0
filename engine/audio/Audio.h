#pragma once
#include "engine/audio/AudioDevice.h"
#include "engine/core/WorldSystem.h"

#include <memory>
#include <vector>

namespace zz {

class AudioListener;
class AudioSource;

// The world's sound: one output device, the sources that play on it and the listener that
// hears them. Global volume and pause belong to the world and so survive scene loads;
// the time scale does not touch sound.
class Audio : public WorldSystem {
public:
    explicit Audio(World& world);
    ~Audio() override;

    // The output new worlds open; the headless runner picks Silent.
    static void setDefaultOutput(AudioOutput output);
    static AudioOutput defaultOutput();

    // Switches the output now; every sound playing stops.
    void setOutput(AudioOutput output);
    AudioDevice& device();
    // Loopback only: mixes `frames` stereo float frames into `out`.
    void renderSamples(float* out, int frames);

    // Places the listener and every source, keeps silent clocks and retires finished sounds.
    void render() override;

    float volume() const { return _volume; }
    void setVolume(float volume);  // kept within 0..1
    bool paused() const { return _paused; }
    void setPaused(bool paused);

    // The listener that hears: the most recently enabled one on an active object.
    AudioListener* activeListener() const { return _listeners.empty() ? nullptr : _listeners.back(); }

    // Game code's view of the current world (neutral without a world).
    static float globalVolume();
    static void setGlobalVolume(float volume);
    static Audio* current();

    // --- used by the components ---
    void addSource(AudioSource* source);
    void removeSource(AudioSource* source);
    void addListener(AudioListener* listener);
    void removeListener(AudioListener* listener);

private:
    void applyListener();

    std::unique_ptr<AudioDevice> _device;
    AudioOutput _output;
    std::vector<AudioSource*> _sources;
    std::vector<AudioListener*> _listeners;
    float _volume = 1.0f;
    bool _paused = false;
};

}  // namespace zz
