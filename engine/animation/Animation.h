#pragma once
// The legacy clip player: a component holding named clips that it plays directly, without
// a state machine: play (stopping the others), cross-fade, queue, stop, per-clip speed, time
// and wrap mode, and clip events sent as by-name messages to its object. Clips animate the
// object itself (track ".") and the bones below it by name or path. It runs in the same
// animation pass as the animators.
#include "engine/animation/AnimationClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zz {

class Transform;

// Default: the player's own wrap mode, or for that the clip's loop flag. Ping-pong clips fire
// no events (their time runs both ways within one play).
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

class AnimationState {
public:
    const std::string& name() const { return _name; }
    const ClipPtr& clip() const { return _clip; }
    float length() const { return _clip ? _clip->length : 0.0f; }

    float speed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    // Play time in seconds; beyond the length for loops (2.5 × length: half-way through the third).
    float time() const { return _time; }
    void setTime(float time) { _time = time; }
    float normalizedTime() const { return length() > 0.0f ? _time / length() : 0.0f; }
    void setNormalizedTime(float t) { _time = t * length(); }
    float weight() const { return _weight; }
    void setWeight(float weight) { _weight = weight; }
    WrapMode wrapMode() const { return _wrapMode; }
    void setWrapMode(WrapMode mode) { _wrapMode = mode; }
    // A clip stays playing until stopped or, played once, until it reaches its end; speed 0
    // freezes it without stopping it.
    bool isPlaying() const { return _playing; }

private:
    friend class Animation;
    std::string _name;
    ClipPtr _clip;
    std::vector<int> _targets;  // per clip track: index into the player's targets, or -1
    float _speed = 1.0f;
    float _time = 0.0f;
    float _weight = 1.0f;
    WrapMode _wrapMode = WrapMode::Default;
    bool _playing = false;
    // Cross-fade in progress: the weight moves to _fadeTarget at _fadeRate per second.
    float _fadeTarget = 1.0f;
    float _fadeRate = 0.0f;
    bool _stopWhenFaded = false;
    bool _ending = false;  // reached its end or faded out in this pass: stops after the pose
};

class Animation final : public Behaviour {
    ZZ_COMPONENT(Animation, Behaviour)

    Animation();
    ~Animation() override;

    // The default clip, played by play() without a name; setting it adds it when missing.
    const std::shared_ptr<AnimationClip>& clip() const { return _clip; }
    void setClip(std::shared_ptr<AnimationClip> clip);
    bool playAutomatically() const { return _playAutomatically; }
    void setPlayAutomatically(bool play) { _playAutomatically = play; }
    WrapMode wrapMode() const { return _wrapMode; }
    void setWrapMode(WrapMode mode) { _wrapMode = mode; }

    // Adds or replaces the clip of that name (the clip's own name when empty).
    void addClip(std::shared_ptr<AnimationClip> clip, std::string name = {});
    void removeClip(std::string_view name);
    int getClipCount() const { return static_cast<int>(_states.size()); }
    AnimationState* state(std::string_view name);
    const AnimationState* state(std::string_view name) const;
    AnimationState* operator[](std::string_view name) { return state(name); }

    // Starts the clip from its start (from its end when its speed is negative) and stops all
    // others. False when there is no such clip.
    bool play();
    bool play(std::string_view name);
    // Fades the clip in over fadeLength seconds and the others out, stopping them when faded.
    void crossFade(std::string_view name, float fadeLength = 0.3f);
    // Starts the clip once every playing clip has finished; the cross-fade form starts fading
    // fadeLength seconds before they finish.
    void playQueued(std::string_view name);
    void crossFadeQueued(std::string_view name, float fadeLength = 0.3f);
    void stop();
    void stop(std::string_view name);
    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;

    // One animation pass; the animation system calls it every frame.
    void evaluate(float dt);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    struct Queued {
        std::string name;
        float fade = 0.0f;
        bool crossFade = false;
    };

    AnimationState* addState(std::shared_ptr<AnimationClip> clip, std::string name);
    void bindState(AnimationState& s);
    void startState(AnimationState& s);
    void stopState(AnimationState& s);
    WrapMode effectiveWrap(const AnimationState& s) const;
    float sampleTime(const AnimationState& s) const;
    void advanceState(AnimationState& s, float dt);
    bool queuedMayStart(const Queued& q) const;
    void writePose();
    Transform* findTarget(std::string_view name) const;

    std::shared_ptr<AnimationClip> _clip;
    std::vector<std::shared_ptr<AnimationClip>> _clips;
    bool _playAutomatically = true;
    WrapMode _wrapMode = WrapMode::Default;

    std::vector<std::unique_ptr<AnimationState>> _states;
    std::vector<Handle<Transform>> _targets;
    std::vector<Queued> _queue;
    std::vector<std::pair<ClipPtr, const ClipEvent*>> _events;  // fired in this pass, sent after the pose
    std::vector<Vector3> _position;
    std::vector<glm::vec4> _rotation;
    std::vector<Vector3> _scale;
    std::vector<float> _positionWeight, _rotationWeight, _scaleWeight;
    bool _awake = false;
};

}  // namespace zz
