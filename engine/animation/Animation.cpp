/*
 * Plays named clips on an object's transforms without a state machine. Each AnimationState carries
 * one clip's time, weight and fade, and bindState() ties its tracks to slots of a target list that
 * the states share. Every evaluate() call runs in a fixed order: advance the playing states and
 * collect their events, perhaps start the front queue entry, blend the pose, stop what ended, then
 * deliver the events. States added before awake() have no targets until it binds them.
 */
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipEvents.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace zz {

// Play state is not among the fields; awake() builds the states from the clips given here.
ZZ_DEFINE_COMPONENT(Animation) {
    type.field("clip", &Animation::_clip);
    type.field("clips", &Animation::_clips);
    type.field("playAutomatically", &Animation::_playAutomatically);
    type.field("wrapMode", &Animation::_wrapMode);
}

Animation::Animation() = default;
Animation::~Animation() = default;

// --- clips ---

void Animation::setClip(std::shared_ptr<AnimationClip> clip) {
    _clip = std::move(clip);
    if (_clip && !state(_clip->name)) addClip(_clip);
}

void Animation::addClip(std::shared_ptr<AnimationClip> clip, std::string name) {
    if (!clip) return;
    if (name.empty()) name = clip->name;
    // A clip added under several names is listed once here but gets a state for each name.
    if (std::find(_clips.begin(), _clips.end(), clip) == _clips.end()) _clips.push_back(clip);
    addState(std::move(clip), std::move(name));
}

AnimationState* Animation::addState(std::shared_ptr<AnimationClip> clip, std::string name) {
    AnimationState* s = state(name);
    // Replacing a clip reuses its state, so pointers from state() stay valid and speed and wrap
    // mode are kept; only the time and the playing flag start afresh.
    if (!s) {
        _states.push_back(std::make_unique<AnimationState>());
        s = _states.back().get();
        s->_name = std::move(name);
    }
    s->_clip = std::move(clip);
    s->_playing = false;
    s->_time = 0.0f;
    if (_awake) bindState(*s);
    return s;
}

// Queue entries with this name stay behind; when their turn comes they find no state and are
// dropped. Targets stay too, because other states hold indices into that list.
void Animation::removeClip(std::string_view name) {
    _states.erase(std::remove_if(_states.begin(), _states.end(),
                                 [&](const std::unique_ptr<AnimationState>& s) { return s->_name == name; }),
                  _states.end());
}

AnimationState* Animation::state(std::string_view name) {
    for (auto& s : _states)
        if (s->_name == name) return s.get();
    return nullptr;
}

const AnimationState* Animation::state(std::string_view name) const {
    for (const auto& s : _states)
        if (s->_name == name) return s.get();
    return nullptr;
}

// A plain name is searched depth first among the descendants, so the object itself matches only as
// ".". With children A and B, and C below A, the order is A, C, B.
Transform* Animation::findTarget(std::string_view name) const {
    if (name == ".") return &transform();
    if (name.find('/') != std::string_view::npos) return transform().find(name);
    // Children go on in reverse so that the first child is popped first.
    std::vector<Transform*> stack(transform().children().rbegin(), transform().children().rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().name() == name) return t;
        stack.insert(stack.end(), t->children().rbegin(), t->children().rend());
    }
    return nullptr;
}

// Keeps one entry per track, in track order, since writePose() uses the same index for both lists.
// States that move the same bone share a slot, which is what lets them blend.
void Animation::bindState(AnimationState& s) {
    s._targets.clear();
    for (const BoneTrack& track : s._clip->tracks) {
        Transform* t = findTarget(track.bone);
        if (!t) {
            s._targets.push_back(-1);
            continue;
        }
        auto it = std::find(_targets.begin(), _targets.end(), Handle<Transform>(t));
        // For a new transform the iterator is at the end, so the index equals the current size,
        // the very slot the next line fills: with three targets it is 3.
        s._targets.push_back(static_cast<int>(it - _targets.begin()));
        if (it == _targets.end()) _targets.emplace_back(t);
    }
}

// --- lifecycle ---

void Animation::awake() {
    _awake = true;
    for (const auto& c : _clips)
        if (c && !state(c->name)) addState(c, c->name);
    if (_clip && !state(_clip->name)) addClip(_clip);
    // States made before awake() are bound here for the first time. Those added just above are
    // bound again, which does no harm because bindState() clears first.
    for (auto& s : _states) bindState(*s);
}

void Animation::onEnable() {
    world().system<AnimationSystem>().add(this);
    // Disabling does not stop states, so a clip that was playing carries on when enabled again
    // instead of restarting.
    if (_playAutomatically && _clip && !isPlaying()) play();
}

void Animation::onDisable() {
    if (auto* system = world().findSystem<AnimationSystem>()) system->remove(this);
}

// --- playing ---

void Animation::startState(AnimationState& s) {
    s._playing = true;
    s._time = s._speed < 0.0f ? s.length() : 0.0f;
    s._weight = 1.0f;
    // Drops any fade left from before; otherwise a clip restarted while fading out would still be
    // stopped at weight 0.
    s._fadeTarget = 1.0f;
    s._fadeRate = 0.0f;
    s._stopWhenFaded = false;
    // A clip that ends and is started again in the same pass would otherwise be stopped by the
    // last loop over the states in evaluate().
    s._ending = false;
}

void Animation::stopState(AnimationState& s) {
    s._playing = false;
    s._time = 0.0f;
    s._weight = 1.0f;
    s._fadeRate = 0.0f;
    s._stopWhenFaded = false;
    s._ending = false;
}

bool Animation::play() { return _clip ? play(_clip->name) : false; }

bool Animation::play(std::string_view name) {
    AnimationState* target = state(name);
    if (!target) return false;
    for (auto& s : _states)
        if (s.get() != target && s->_playing) stopState(*s);
    startState(*target);
    return true;
}

void Animation::crossFade(std::string_view name, float fadeLength) {
    AnimationState* target = state(name);
    if (!target) return;
    if (fadeLength <= 0.0f) {
        play(name);
        return;
    }
    // Weight per second for a full fade: 0.25 s gives 4. A clip already at weight 0.5 is therefore
    // gone after 0.125 s.
    const float rate = 1.0f / fadeLength;
    for (auto& s : _states) {
        if (s.get() == target || !s->_playing) continue;
        s->_fadeTarget = 0.0f;
        s->_fadeRate = rate;
        s->_stopWhenFaded = true;
    }
    // A target that is already playing keeps its time and weight and fades on from there. A fresh
    // one must get weight 0 after startState(), which sets 1.
    if (!target->_playing) {
        startState(*target);
        target->_weight = 0.0f;
    }
    target->_fadeTarget = 1.0f;
    target->_fadeRate = rate;
    // Rescues a target that an earlier cross-fade was fading out.
    target->_stopWhenFaded = false;
}

void Animation::playQueued(std::string_view name) {
    if (state(name)) _queue.push_back({std::string(name), 0.0f, false});
}

void Animation::crossFadeQueued(std::string_view name, float fadeLength) {
    if (state(name)) _queue.push_back({std::string(name), fadeLength, true});
}

void Animation::stop() {
    // Idle states are reset as well, so times and weights set on them are lost.
    for (auto& s : _states) stopState(*s);
    _queue.clear();
}

void Animation::stop(std::string_view name) {
    if (AnimationState* s = state(name)) stopState(*s);
}

bool Animation::isPlaying() const {
    return std::any_of(_states.begin(), _states.end(), [](const auto& s) { return s->_playing; });
}

bool Animation::isPlaying(std::string_view name) const {
    const AnimationState* s = state(name);
    return s && s->_playing;
}

// --- the pass ---

WrapMode Animation::effectiveWrap(const AnimationState& s) const {
    WrapMode w = s._wrapMode != WrapMode::Default ? s._wrapMode : _wrapMode;
    if (w == WrapMode::Default) w = s._clip && s._clip->loop ? WrapMode::Loop : WrapMode::Once;
    return w;
}

float Animation::sampleTime(const AnimationState& s) const {
    const float len = s.length();
    if (len <= 0.0f) return 0.0f;
    switch (effectiveWrap(s)) {
    // floor() also wraps negative times: with length 2, time -0.5 becomes 1.5.
    case WrapMode::Loop: return s._time - std::floor(s._time / len) * len;
    case WrapMode::PingPong: {
        // Folds time over a there-and-back cycle of twice the length: with length 2, time 3
        // samples at 1.
        float t = std::fmod(std::fabs(s._time), 2.0f * len);
        return t <= len ? t : 2.0f * len - t;
    }
    default: return std::clamp(s._time, 0.0f, len);
    }
}

namespace {
// Once-clips end when they run off either end; this reports whether the latest step did.
bool reachedEnd(const AnimationState& s) {
    // Speed 0 meets neither test, so a frozen clip does not end.
    return (s.speed() > 0.0f && s.time() >= s.length()) || (s.speed() < 0.0f && s.time() <= 0.0f);
}
}  // namespace

void Animation::advanceState(AnimationState& s, float dt) {
    const float before = s._time;
    s._time += dt * s._speed;
    const WrapMode wrap = effectiveWrap(s);
    bool ends = wrap == WrapMode::Once && reachedEnd(s);
    // Overshoot is cut off so that the last pose and the event range stop exactly at the end.
    if (ends) s._time = s._speed > 0.0f ? s.length() : 0.0f;
    if (wrap != WrapMode::PingPong) {
        float from = before, to = s._time;
        // Time runs on past the end in this mode. Clamping both ends makes the range empty from
        // then on, so events at the end do not fire again.
        if (wrap == WrapMode::ClampForever) {
            from = std::clamp(from, 0.0f, s.length());
            to = std::clamp(to, 0.0f, s.length());
        }
        s._clip->forEachEventBetween(from, to, wrap == WrapMode::Loop,
                                     [&](const ClipEvent& e) { _events.push_back({s._clip, &e}); });
    }
    if (s._fadeRate > 0.0f) {
        float step = s._fadeRate * dt;
        // min and max land exactly on the target, which makes the equality test below reliable:
        // 0.95 plus a step of 0.1 gives 1.
        s._weight = s._weight < s._fadeTarget ? std::min(s._fadeTarget, s._weight + step)
                                              : std::max(s._fadeTarget, s._weight - step);
        if (s._weight == s._fadeTarget) s._fadeRate = 0.0f;
    }
    // Only marks the state; stopping here would reset its time before writePose() could show the
    // last pose.
    s._ending = ends || (s._stopWhenFaded && s._weight <= 0.0f);
}

bool Animation::queuedMayStart(const Queued& q) const {
    for (const auto& s : _states) {
        if (!s->_playing || s->_ending) continue;
        if (s->_stopWhenFaded) continue;  // already on its way out
        // A looping, ping-pong or clamped clip has no finish, so it holds the queue until it is
        // stopped or faded out.
        if (effectiveWrap(*s) != WrapMode::Once) return false;
        if (!q.crossFade) return false;
        // Seconds of playback left, not clip time: length 2, time 1.5 and speed 2 leave 0.25 s,
        // enough for a 0.3 s fade to begin. Speed 0 leaves infinity and blocks the queue.
        float remaining = std::numeric_limits<float>::infinity();
        if (s->_speed > 0.0f) remaining = (s->length() - s->_time) / s->_speed;
        else if (s->_speed < 0.0f) remaining = s->_time / -s->_speed;
        if (remaining > q.fade) return false;
    }
    return true;
}

// Sums weighted values per target slot, then divides by the weight each channel received, so
// weights need not add up to 1.
void Animation::writePose() {
    const size_t n = _targets.size();
    _position.assign(n, Vector3(0.0f));
    _rotation.assign(n, glm::vec4(0.0f));
    _scale.assign(n, Vector3(0.0f));
    _positionWeight.assign(n, 0.0f);
    _rotationWeight.assign(n, 0.0f);
    _scaleWeight.assign(n, 0.0f);
    bool any = false;
    for (const auto& s : _states) {
        if (!s->_playing || s->_weight <= 0.0f) continue;
        const float t = sampleTime(*s);
        const float w = s->_weight;
        for (size_t i = 0; i < s->_clip->tracks.size(); ++i) {
            if (s->_targets[i] < 0) continue;
            auto k = static_cast<size_t>(s->_targets[i]);
            const BoneTrack& track = s->_clip->tracks[i];
            if (!track.position.empty()) {
                _position[k] += track.position.evaluate(t) * w;
                _positionWeight[k] += w;
            }
            if (!track.rotation.empty()) {
                Quaternion q = track.rotation.evaluate(t);
                glm::vec4 v(q.x, q.y, q.z, q.w);
                // q and -q are the same rotation, but summing opposite signs would cancel out.
                // Each one is flipped to the side of the sum so far.
                if (_rotationWeight[k] > 0.0f && glm::dot(v, _rotation[k]) < 0.0f) v = -v;
                _rotation[k] += v * w;
                _rotationWeight[k] += w;
            }
            if (!track.scale.empty()) {
                _scale[k] += track.scale.evaluate(t) * w;
                _scaleWeight[k] += w;
            }
            any = true;
        }
    }
    // With nothing contributing, the transforms keep their last pose.
    if (!any) return;
    for (size_t k = 0; k < n; ++k) {
        Transform* t = _targets[k].get();
        if (!t) continue;
        // Position 10 at weight 0.25 and 4 at 0.5 give 4.5 / 0.75 = 6. A channel without keys
        // keeps its current local value.
        if (_positionWeight[k] > 0.0f) t->setLocalPosition(_position[k] / _positionWeight[k]);
        if (_rotationWeight[k] > 0.0f) {
            // Normalising replaces the division by weight, as a rotation needs unit length.
            glm::vec4 v = _rotation[k] / glm::length(_rotation[k]);
            t->setLocalRotation(Quaternion(v.w, v.x, v.y, v.z));
        }
        if (_scaleWeight[k] > 0.0f) t->setLocalScale(_scale[k] / _scaleWeight[k]);
    }
}

void Animation::evaluate(float dt) {
    _events.clear();
    for (auto& s : _states)
        if (s->_playing) advanceState(*s, dt);
    // At most one entry starts per pass. It comes after the advance, so the new clip is first
    // posed at its starting time.
    if (!_queue.empty() && queuedMayStart(_queue.front())) {
        Queued q = std::move(_queue.front());
        _queue.erase(_queue.begin());
        if (q.crossFade) crossFade(q.name, q.fade);
        else play(q.name);
    }
    writePose();
    // Must follow writePose(), since stopState() sets the time back to 0.
    for (auto& s : _states)
        if (s->_playing && s->_ending) stopState(*s);
    if (_events.empty()) return;
    // Receivers may play, stop or remove clips; the events keep their clips alive.
    auto events = std::move(_events);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    _events.clear();
    for (const auto& [clip, event] : events) deliverClipEvent(gameObject(), *event);
}

}  // namespace zz
