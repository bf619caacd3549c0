#pragma once
#include "engine/audio/AudioVoice.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

#include <memory>
#include <vector>

namespace zz {

class AudioClip;

// Plays one main clip (play, stop, pause) and any number of one-shots over it, at the
// object's position. Disabling the source silences it.
class AudioSource : public Behaviour {
    ZZ_COMPONENT(AudioSource, Behaviour)

    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return _clip; }
    void setClip(std::shared_ptr<AudioClip> clip);  // a different clip stops the main clip
    float volume() const { return _volume; }
    void setVolume(float volume);  // kept within 0..1
    float pitch() const { return _pitch; }
    void setPitch(float pitch);
    bool loop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    bool mute() const { return _mute; }
    void setMute(bool mute) { _mute = mute; }
    bool playOnAwake() const { return _playOnAwake; }
    void setPlayOnAwake(bool play) { _playOnAwake = play; }
    float spatialBlend() const { return _spatialBlend; }
    void setSpatialBlend(float blend);  // 0 plain, 1 fully positioned
    float minDistance() const { return _minDistance; }
    void setMinDistance(float d);
    float maxDistance() const { return _maxDistance; }
    void setMaxDistance(float d);

    // Plays the main clip from its start (nothing when the source is off or has no clip).
    // A sound set plays one of its takes, another one each time where it has several.
    void play();
    void stop();  // the main clip and every one-shot
    void pause();
    void unPause();
    // Plays a clip once over whatever plays, at volume × volumeScale; the clip field stays.
    void playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    // True while the main clip or any one-shot started on this source is audible.
    bool isPlaying() const;
    float time() const;  // seconds into the main clip
    // What the main clip plays now: the clip itself, or the take a sound set chose; null when silent.
    std::shared_ptr<AudioClip> playingClip() const;

    // A one-shot at a world point on a temporary object that goes away when done.
    static void playClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume = 1.0f);

    // Called by the audio system once per frame with the unscaled frame time.
    void refresh(float dt);
    void pauseVoices(bool paused);
    void dropVoices();  // the device is going away

protected:
    void onEnable() override;
    void onDisable() override;

private:
    VoiceParams params(float volumeScale, float pitchScale = 1.0f) const;
    // What one play of `clip` sounds: the clip, or a take of a sound set at its own pitch.
    struct Take {
        std::shared_ptr<AudioClip> clip;
        float pitch = 1.0f;
    };
    Take take(const std::shared_ptr<AudioClip>& clip);
    AudioDevice* device() const;

    std::shared_ptr<AudioClip> _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    bool _mute = false;
    bool _playOnAwake = true;
    float _spatialBlend = 0.0f;
    float _minDistance = 1.0f;
    float _maxDistance = 500.0f;

    std::unique_ptr<AudioVoice> _main;
    float _mainPitchScale = 1.0f;
    struct OneShot {
        std::unique_ptr<AudioVoice> voice;
        float volumeScale;
        float pitchScale;
    };
    std::vector<OneShot> _oneShots;
    bool _paused = false;
    bool _destroyWhenDone = false;
    const AudioClip* _lastTake = nullptr;  // of a sound set; compared only, never read
};

}  // namespace zz
