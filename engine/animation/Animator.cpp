/*
 * Plays an AnimatorController on the bones below its object. bind creates the run-time parameters,
 * layers and state behaviours, and rebind finds the bones by name and records their rest pose.
 * After that evaluate does the work of a pass: it advances the layers, blends their clips, writes
 * bones and curve-driven parameters, fires clip events, delivers root motion and applies the
 * look-at. Callbacks run in the middle of this, so a disable or a controller swap during a pass is
 * only noted and carried out at its end. Animators out of view can skip posing on some frames
 * while the rest goes on.
 */
#include "engine/animation/Animator.h"
#include "engine/core/MainView.h"
#include "engine/core/Time.h"
#include "engine/animation/AnimationFileError.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/ClipEvents.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <algorithm>
#include <cstring>
#include <mutex>

namespace zz {

ZZ_DEFINE_COMPONENT(Animator) {
    type.field("controller", &Animator::_controller);
    type.field("avatar", &Animator::_avatar);
    type.field("applyRootMotion", &Animator::_applyRootMotion);
    type.field("speed", &Animator::_speed);
    // At 1 the animator is posed on each pass, in view or not; see lodPass.
    type.field("lodInterval", &Animator::_lodInterval).range(1, 1000);
    type.field("lodDistance", &Animator::_lodDistance).range(0.0f, 1e30f);
}

Animator::Animator() = default;
Animator::~Animator() = default;

// --- binding ---

void Animator::setRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
    // Setting the controller already in use does not restart it: states and parameters carry on.
    if (controller == _controller) return;
    if (_evaluating) {
        // Swapped from a callback of this pass: the pass finishes with the old one.
        _pendingController = std::move(controller);
        // A flag of its own is needed because the pending controller may be null, which is a valid
        // request to have none.
        _swapAfterPass = true;
        return;
    }
    // The states being left are reported with the controller they were entered with.
    if (_bound && !_layers.empty()) stopLayers();
    _controller = std::move(controller);
    // Before awake the controller is just stored, and awake does the binding.
    if (awoken()) bind();
}

// The avatar affects only which bones are found, so the layers and parameters keep running.
void Animator::setAvatar(std::shared_ptr<Skeleton> avatar) {
    _avatar = std::move(avatar);
    if (awoken()) rebind();
}

void Animator::awake() { bind(); }

void Animator::onEnable() {
    _holdingPose = false;  // whatever moved the bones while it was off, the first pass poses them
    world().system<AnimationSystem>().add(this);
}

void Animator::onDisable() {
    // Leaving the states inside a pass would pull the layers from under the loop that is
    // advancing them; the pass finishes first.
    if (_evaluating) _stopAfterPass = true;
    else stopLayers();
    // Looked up without insisting that the system exists; if there is none, there is no list to
    // leave.
    if (auto* system = world().findSystem<AnimationSystem>()) system->remove(this);
}

void Animator::onDestroy() { unbind(); }

// Drops the run-time state without reporting any exits, so bind calls stopLayers beforehand. While
// _bound is false, parameter setters do nothing and getters return zero or false.
void Animator::unbind() {
    _bound = false;
    _stateBehaviours.clear();
    _allBehaviours.clear();
    _layers.clear();
    _parameters.values.clear();
}

// Leaves the old states, clears everything, then builds anew from the controller. Parameters start
// again from their defaults. _bound is set last, so evaluate does nothing on a half-built
// animator.
void Animator::bind() {
    if (_bound && !_layers.empty()) stopLayers();
    unbind();
    if (!_controller) {
        rebind();
        return;
    }
    const AnimatorController& c = *_controller;
    _parameters.reset(c);
    _layers.assign(c.layers.size(), {});
    _layerClips.assign(c.layers.size(), {});
    // The first layer always counts fully: weights of 0.3 and 0.5 in the controller start out as 1
    // and 0.5.
    for (size_t l = 0; l < c.layers.size(); ++l) _layers[l].weight = l == 0 ? 1.0f : c.layers[l].defaultWeight;
    // Indexed by layer and then state, with an empty list for a state without behaviours. The
    // sizes match the controller, which lets forBehaviours index without checks.
    _stateBehaviours.resize(c.layers.size());
    for (size_t l = 0; l < c.layers.size(); ++l) {
        _stateBehaviours[l].resize(c.layers[l].states.size());
        for (size_t s = 0; s < c.layers[l].states.size(); ++s)
            for (const StateBehaviourSpec& spec : c.layers[l].states[s].behaviours) {
                // A behaviour that cannot be created is logged and left out, and the animator
                // still binds with the others.
                try {
                    _stateBehaviours[l][s].push_back(createStateBehaviour(spec, c.file));
                    _allBehaviours.push_back(_stateBehaviours[l][s].back().get());
                } catch (const AnimationFileError& e) {
                    log(e.what());
                }
            }
    }
    rebind();
    _bound = true;
}

// Takes three forms of name: "." is the animated object itself, a name with a slash is a path
// starting from it, and any other is searched for among its descendants.
Transform* Animator::findBone(std::string_view name) const {
    if (name == ".") return &transform();
    if (name.find('/') != std::string_view::npos) return transform().find(name);
    // Depth-first below the animated object, the first bone of that name.
    std::vector<Transform*> stack(transform().children().rbegin(), transform().children().rend());
    // Children are pushed in reverse, so the first child ends on top and is visited first. With
    // children A and B, and A1 below A, the order is A, A1, B.
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().name() == name) return t;
        stack.insert(stack.end(), t->children().rbegin(), t->children().rend());
    }
    return nullptr;
}

namespace {
// Position, rotation and scale make 3 + 4 + 3 floats. Any padding between them would hold
// arbitrary bytes, and equal poses could then compare as different.
static_assert(sizeof(BonePose) == 10 * sizeof(float), "rest poses are compared as bytes");

// Animators of one rig built alike start from the same rest pose to the bit: they share one
// copy, which a crowd's passes then read from the cache instead of a copy each.
std::shared_ptr<const std::vector<BonePose>> sharedRest(std::vector<BonePose> rest) {
    static std::mutex guard;
    // Weak pointers, so a rest pose is freed with its last user. The entries left behind are swept
    // out at the next call.
    static std::vector<std::weak_ptr<const std::vector<BonePose>>> known;
    const std::lock_guard<std::mutex> lock(guard);
    known.erase(std::remove_if(known.begin(), known.end(), [](const auto& w) { return w.expired(); }), known.end());
    const size_t bytes = rest.size() * sizeof(BonePose);
    for (const auto& w : known) {
        auto p = w.lock();
        // Two empty poses match without memcmp, as data() of an empty vector may be null.
        // Comparing bytes treats 0.0 and -0.0 as different, which costs a shared copy but never
        // mixes up two poses.
        if (p && p->size() == rest.size() && (bytes == 0 || std::memcmp(p->data(), rest.data(), bytes) == 0)) return p;
    }
    auto p = std::make_shared<const std::vector<BonePose>>(std::move(rest));
    known.push_back(p);
    return p;
}
}  // namespace

// Finds the bones again and takes their local transforms at this moment as the rest pose.
// Everything derived from the old bones is dropped first: the cached pointers, the held pose and
// what the blender remembered.
void Animator::rebind() {
    _bones.clear();
    _boneTargets.clear();
    _boneTargetsFor = 0;
    _holdingPose = false;
    _blender.forget();
    std::vector<BonePose> rest;
    if (_controller) {
        for (const std::string& name : _controller->bones) {
            Transform* t = findBone(name);
            // A bone that is not found still takes a slot, so that indices keep matching the
            // controller's bone list and the blended pose.
            _bones.emplace_back(t);
            rest.push_back(t ? BonePose{t->localPosition(), t->localRotation(), t->localScale()} : BonePose{});
        }
    }
    _rest = sharedRest(std::move(rest));
    // With an avatar, its mapping names the bone of each role, and a role it leaves out gets no
    // bone. Without one, the names from humanBoneName are searched for directly.
    for (int r = 0; r < kHumanBoneCount; ++r) {
        auto role = static_cast<HumanBodyBones>(r);
        std::string_view name = humanBoneName(role);
        if (_avatar) {
            int b = _avatar->humanBone(role);
            name = b >= 0 ? std::string_view(_avatar->bones[static_cast<size_t>(b)].name) : std::string_view{};
        }
        _humanBones[static_cast<size_t>(r)] = name.empty() ? nullptr : findBone(name);
    }
    const Vector3 forward = transform().forward();
    // Stores the object's forward in the head's own space, so that head->rotation() * _headForward
    // later tells where the face points, however the bone's axes lie. This takes the head to be
    // facing forward at the time of binding.
    if (Transform* head = getBoneTransform(HumanBodyBones::Head))
        _headForward = glm::conjugate(head->rotation()) * forward;
    // Uses the topmost of the three that exists. applyLookAt goes through the same list in the
    // same order, so _chestForward belongs to the bone it turns.
    for (HumanBodyBones role : {HumanBodyBones::UpperChest, HumanBodyBones::Chest, HumanBodyBones::Spine})
        if (Transform* chest = getBoneTransform(role)) {
            _chestForward = glm::conjugate(chest->rotation()) * forward;
            break;
        }
}

bool Animator::posesBone(const Transform& t) const {
    for (const Handle<Transform>& bone : _bones)
        if (bone.get() == &t) return true;
    return false;
}

void Animator::stopLayers() {
    for (size_t l = 0; l < _layers.size(); ++l) _layers[l].stop(static_cast<int>(l), *this);
}

// --- parameters ---

namespace {
using ParamType = AnimatorControllerParameterType;
}

// An index is looked up only while bound, because the values are emptied by unbind. An unknown id
// or a parameter of another type is ignored silently, and the other setters follow the same
// pattern.
void Animator::setFloat(int32_t id, float value) {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p >= 0 && _controller->parameters[static_cast<size_t>(p)].type == ParamType::Float)
        _parameters.setFloat(static_cast<size_t>(p), value);
}

// Does not convert between types: an int parameter holding 3 reads as 0 here.
float Animator::getFloat(int32_t id) const {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p < 0 || _controller->parameters[static_cast<size_t>(p)].type != ParamType::Float) return 0.0f;
    return _parameters.values[static_cast<size_t>(p)].f;
}

void Animator::setInteger(int32_t id, int value) {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p >= 0 && _controller->parameters[static_cast<size_t>(p)].type == ParamType::Int)
        _parameters.setInt(static_cast<size_t>(p), value);
}

int Animator::getInteger(int32_t id) const {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p < 0 || _controller->parameters[static_cast<size_t>(p)].type != ParamType::Int) return 0;
    return _parameters.values[static_cast<size_t>(p)].i;
}

void Animator::setBool(int32_t id, bool value) {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p >= 0 && _controller->parameters[static_cast<size_t>(p)].type == ParamType::Bool)
        _parameters.setBool(static_cast<size_t>(p), value);
}

// Reads triggers as well as bools, although setBool refuses triggers.
bool Animator::getBool(int32_t id) const {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p < 0) return false;
    ParamType t = _controller->parameters[static_cast<size_t>(p)].type;
    return (t == ParamType::Bool || t == ParamType::Trigger) && _parameters.values[static_cast<size_t>(p)].b;
}

// A trigger is stored in the same slot as a bool, and only the type check tells the two apart.
void Animator::setTrigger(int32_t id) {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p >= 0 && _controller->parameters[static_cast<size_t>(p)].type == ParamType::Trigger)
        _parameters.setBool(static_cast<size_t>(p), true);
}

void Animator::resetTrigger(int32_t id) {
    int p = _controller && _bound ? _controller->findParameter(id) : -1;
    if (p >= 0 && _controller->parameters[static_cast<size_t>(p)].type == ParamType::Trigger)
        _parameters.setBool(static_cast<size_t>(p), false);
}

// Asks the controller alone, so it can answer before the animator is bound.
bool Animator::hasParameter(int32_t id) const { return _controller && _controller->findParameter(id) >= 0; }

// --- layers and states ---

int Animator::layerCount() const { return _controller ? static_cast<int>(_controller->layers.size()) : 0; }

int Animator::getLayerIndex(std::string_view name) const { return _controller ? _controller->findLayer(name) : -1; }

// The view points into the controller's own string and is good only as long as that controller
// lives.
std::string_view Animator::getLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return _controller->layers[static_cast<size_t>(layer)].name;
}

float Animator::getLayerWeight(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) return 0.0f;
    return _layers[static_cast<size_t>(layer)].weight;
}

void Animator::setLayerWeight(int layer, float weight) {
    // The base layer always counts fully.
    if (layer <= 0 || layer >= static_cast<int>(_layers.size())) return;
    _layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// A play without a state gives an empty info, which covers the next state while no transition
// runs. The speed is the state's own times its parameter; the animator's overall speed is not
// included.
AnimatorStateInfo Animator::stateInfo(int layer, const StatePlay& play) const {
    AnimatorStateInfo info;
    if (!_controller || play.state < 0) return info;
    const AnimatorState& s = _controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(play.state)];
    info.shortNameHash = s.nameHash;
    info.fullPathHash = s.fullPathHash;
    info.normalizedTime = play.normalizedTime;
    info.length = LayerPlayback::stateLength(*_controller, s, _parameters);
    info.speed = s.speed;
    if (s.speedParameter >= 0) info.speed *= _parameters.values[static_cast<size_t>(s.speedParameter)].f;
    info.loop = LayerPlayback::stateLoops(s);
    return info;
}

AnimatorStateInfo Animator::getCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) return {};
    const LayerPlayback& lp = _layers[static_cast<size_t>(layer)];
    // Until the layer has been started, its default state is reported, since that is the one it is
    // going to enter.
    if (!lp.started) {
        StatePlay entry;
        entry.state = _controller->layers[static_cast<size_t>(layer)].defaultState;
        return stateInfo(layer, entry);
    }
    return stateInfo(layer, lp.current);
}

AnimatorStateInfo Animator::getNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) return {};
    return stateInfo(layer, _layers[static_cast<size_t>(layer)].next);
}

bool Animator::isInTransition(int layer) const {
    return layer >= 0 && layer < static_cast<int>(_layers.size()) && _layers[static_cast<size_t>(layer)].inTransition();
}

bool Animator::hasState(int layer, int32_t stateId) const {
    return layer >= 0 && layer < layerCount() && _controller->layers[static_cast<size_t>(layer)].findState(stateId) >= 0;
}

// --- state behaviours ---

template <class F>
void Animator::forBehaviours(int layer, int state, F&& f) {
    auto& list = _stateBehaviours[static_cast<size_t>(layer)][static_cast<size_t>(state)];
    if (list.empty()) return;
    const LayerPlayback& lp = _layers[static_cast<size_t>(layer)];
    // Two states can be active during a transition, so the time has to come from the matching one.
    // When a state transitions to itself both match, and the incoming play is reported.
    const AnimatorStateInfo info = stateInfo(layer, lp.next.state == state ? lp.next : lp.current);
    for (size_t i = 0; i < list.size(); ++i) f(*list[i], info);
}

void Animator::stateEntered(int layer, int state) {
    forBehaviours(layer, state, [&](StateMachineBehaviour& b, const AnimatorStateInfo& info) {
        b.onStateEnter(*this, info, layer);
    });
}

void Animator::stateUpdated(int layer, int state) {
    if (_stopAfterPass) return;  // switched off during this pass: only the exits remain
    // Most states have no behaviours: the controller every animator of a crowd shares tells so
    // without this animator's own lists. (Inside a pass the controller is the one bound.)
    if (!_controller->layers[static_cast<size_t>(layer)].stateHasBehaviours[static_cast<size_t>(state)]) return;
    forBehaviours(layer, state, [&](StateMachineBehaviour& b, const AnimatorStateInfo& info) {
        b.onStateUpdate(*this, info, layer);
    });
}

// Unlike stateUpdated, this does not stop when the animator was switched off during the pass, so
// states that were entered still get their exit.
void Animator::stateExited(int layer, int state) {
    forBehaviours(layer, state, [&](StateMachineBehaviour& b, const AnimatorStateInfo& info) {
        b.onStateExit(*this, info, layer);
    });
}

// --- the pass ---

void Animator::evaluate(float dt) {
    // Animators without a controller, or not yet bound, have nothing to play.
    if (!_bound || !_controller) return;
    const AnimatorController& c = *_controller;
    // From here until it is cleared, a controller swap or a disable is put off, which keeps `c`
    // and the layers valid while callbacks run.
    _evaluating = true;
    // A pass that leaves the bones as they are leaves the look-at turn of the last posed pass
    // on them too: turning them again would build the turn up.
    auto undoLookAt = [&] {
        // Holds only bones that the controller does not pose; the others are overwritten by
        // writePose anyway. The list is emptied so that a rotation is put back once.
        for (auto& [bone, rotation] : _lookAtRestore)
            if (Transform* t = bone.get()) t->setLocalRotation(rotation);
        _lookAtRestore.clear();
    };
    const LodPass lod = lodPass();
    bool poses = lod != LodPass::Hold;
    if (poses) undoLookAt();
    // Runs whether or not the bones are posed, so states, behaviours and transitions go on out of
    // view. A disable from a callback ends the loop before the next layer.
    for (size_t l = 0; l < _layers.size() && !_stopAfterPass; ++l)
        _layers[l].advance(c, static_cast<int>(l), _parameters, dt, _speed, *this);
    // Holding the last pose is only right while the bones still hold it: something else that
    // wrote them since (a blend out of a ragdoll, a state behaviour) expects this pass's pose
    // over its change, as it would get every frame.
    if (!poses && !holdsLastPose()) {
        poses = true;
        undoLookAt();
    }
    if (!_stopAfterPass) {
        _posedLastPass = poses;
        _blender.begin(c, *_rest, _posedLastPass);
        // Clips are collected and blended on held passes too, because curves, events and root
        // motion are still delivered then.
        for (size_t l = 0; l < _layers.size(); ++l) {
            _layers[l].collectClips(c, static_cast<int>(l), _parameters, _layerClips[l]);
            _blender.addLayer(c, static_cast<int>(l), _layers[l].weight, _layerClips[l]);
        }
        // The order matters to the callbacks: bones and curve values are written before events and
        // root motion reach them, and the look-at comes last, turning the finished pose after the
        // object has moved.
        if (_posedLastPass) writePose();
        writeCurves();
        fireEvents();
        deliverRootMotion(dt);
        runInverseKinematics();
        // Only a pose that the next passes may hold is worth remembering: one in view is
        // posed again next frame unless it leaves the view, and then it is posed once more.
        if (_posedLastPass) {
            // The remaining cases are the posing turn of an animator out of view and a held pass
            // that had to pose after all. Both may be followed by passes that hold.
            if (lod == LodPass::Pose) _holdingPose = false;
            else rememberPose();
        }
    }
    // Cleared before the delayed work, as setRuntimeAnimatorController would otherwise put the
    // swap off again. Each flag is likewise reset before it is acted on.
    _evaluating = false;
    if (_stopAfterPass) {
        _stopAfterPass = false;
        stopLayers();
    }
    if (_swapAfterPass) {
        _swapAfterPass = false;
        setRuntimeAnimatorController(std::move(_pendingController));
    }
}

// Chooses between posing as usual, posing on this animator's turn while out of view, and leaving
// the bones alone. Without a view to test against, it always poses.
Animator::LodPass Animator::lodPass() const {
    if (_lodInterval <= 1) return LodPass::Pose;
    const MainView* view = world().findSystem<MainView>();
    const glm::mat4* viewProjection = view ? view->viewProjectionNow() : nullptr;
    if (!viewProjection) return LodPass::Pose;  // no camera to be out of
    if (inView(*viewProjection)) return LodPass::Pose;
    // Offsets each animator's turn by its id, so a crowd does not pose on the same frame. With an
    // interval of 4 at frame 100, id 8 gives 108 % 4 = 0 and poses, while id 9 gives 1 and waits
    // until frame 103. The mask keeps the offset from being negative.
    const auto spread = static_cast<int64_t>(gameObject().instanceId() & 0x7fffffff);
    return (Time::frameCount() + spread) % _lodInterval == 0 ? LodPass::PoseToHold : LodPass::Hold;
}

// The object's place, with a body's height and width of room around it. The view is the
// camera's as it stands now, turned by this frame's callbacks, so an animator that comes into
// view is posed on the frame it is first drawn.
bool Animator::inView(const glm::mat4& viewProjection) const {
    // Tests a single point one unit above the object's position, in clip space before the division
    // by w.
    const glm::vec4 clip = viewProjection * glm::vec4(transform().position() + Vector3(0.0f, 1.0f, 0.0f), 1.0f);
    constexpr float kRoom = 1.5f;  // metres
    if (clip.w <= -kRoom) return false;  // behind the camera
    // Anything farther than the LOD distance counts as out of view, even if it is on screen.
    if (clip.w > _lodDistance) return false;
    // A point is on screen when |x| and |y| are at most w; here 3 more is allowed. At w = 10 the
    // reach is 13, so a point at x = 12, just past the edge, still counts as in view.
    const float reach = std::max(clip.w, 0.0f) + kRoom * 2.0f;
    return std::fabs(clip.x) <= reach && std::fabs(clip.y) <= reach;
}

// Reads the transforms back after the look-at instead of copying the blended pose, so turns and
// changes made by callbacks are part of what is held. The controller's bones come first, then
// those turned only by the look-at.
void Animator::rememberPose() {
    _heldPose.resize(_bones.size() + _lookAtRestore.size());
    auto keep = [&](HeldBone& h, const Handle<Transform>& bone) {
        h.bone = bone;
        if (const Transform* t = bone.get()) {
            h.position = t->localPosition();
            h.rotation = t->localRotation();
            h.scale = t->localScale();
        }
    };
    for (size_t b = 0; b < _bones.size(); ++b) keep(_heldPose[b], _bones[b]);
    for (size_t r = 0; r < _lookAtRestore.size(); ++r) keep(_heldPose[_bones.size() + r], _lookAtRestore[r].first);
    _holdingPose = true;
}

// Compares exactly, without a tolerance: the values were read from these same transforms, so any
// difference means something has written to them. Bones that are gone are skipped.
bool Animator::holdsLastPose() const {
    if (!_holdingPose) return false;
    for (const HeldBone& h : _heldPose) {
        const Transform* t = h.bone.get();
        if (!t) continue;
        if (t->localPosition() != h.position || t->localRotation() != h.rotation || t->localScale() != h.scale)
            return false;
    }
    return true;
}

void Animator::writePose() {
    const std::vector<BonePose>& pose = _blender.pose();
    if (_bones.empty()) return;
    // A bone dies only with its object; until some object is destroyed the bones found last
    // time are all still there.
    const uint64_t destroyed = GameObject::destroyedCount();
    // The raw pointers spare a handle lookup per bone. They are refreshed when any object has been
    // destroyed since or the number of bones has changed, and rebind clears them.
    if (_boneTargetsFor != destroyed || _boneTargets.size() != _bones.size()) {
        _boneTargets.resize(_bones.size());
        for (size_t b = 0; b < _bones.size(); ++b) _boneTargets[b] = _bones[b].get();
        _boneTargetsFor = destroyed;
    }
    // With no scaled bones everything goes in one call. The two pointers give the first position
    // and rotation, and the stride of sizeof(BonePose) steps to the next bone's.
    if (!_controller->anyBoneScaled) {
        Transform::setLocalPositionsAndRotations(_boneTargets, &pose.data()->position, &pose.data()->rotation,
                                                 sizeof(BonePose));
        return;
    }
    for (size_t b = 0; b < _bones.size(); ++b)
        if (Transform* t = _boneTargets[b]) {
            t->setLocalPositionAndRotation(pose[b].position, pose[b].rotation);
            // Scale is written only to the bones marked for it, so a scale set elsewhere on other
            // bones is left alone.
            if (_controller->boneScaled[b]) t->setLocalScale(pose[b].scale);
        }
}

// Value i belongs to the parameter at drivenParameters[i]. It is written on each pass, so a
// setFloat on such a parameter lasts only until the next one.
void Animator::writeCurves() {
    const std::vector<float>& values = _blender.curveValues();
    for (size_t i = 0; i < values.size(); ++i)
        _parameters.setFloat(static_cast<size_t>(_controller->drivenParameters[i]), values[i]);
}

void Animator::fireEvents() {
    static thread_local std::vector<const ClipEvent*> pending;
    pending.clear();
    // All events are gathered before the first is delivered, since a receiver may change the very
    // lists walked here. They go out layer by layer, in the order of each layer's clips.
    for (size_t l = 0; l < _layerClips.size(); ++l) {
        if (l > 0 && _layers[l].weight <= 0.0f) continue;  // a layer switched off plays nothing
        for (const WeightedClip& wc : _layerClips[l]) {
            const AnimationClip& clip = *_controller->clips[static_cast<size_t>(wc.clipIndex)];
            clip.forEachEventBetween(wc.previousTime, wc.time, clip.loop,
                                     [&](const ClipEvent& e) { pending.push_back(&e); });
        }
    }
    if (pending.empty()) return;
    // Receivers may run other animators' passes' events; work from a copy, and keep the clips
    // alive should one of them swap this animator's controller.
    const std::vector<const ClipEvent*> now(pending.begin(), pending.end());
    const std::shared_ptr<AnimatorController> keep = _controller;
    for (const ClipEvent* e : now) deliverClipEvent(gameObject(), *e);
}

void Animator::deliverRootMotion(float dt) {
    _localMotion = _blender.rootMotion();
    const Quaternion objectRotation = transform().rotation();
    // The blended motion is relative to the object, so it is turned into world space. For an
    // object turned 90 degrees about Y, a local step of (0, 0, 1) becomes (1, 0, 0).
    _deltaPosition = objectRotation * _localMotion.position;
    // Expresses the same turn about world axes: applied from the left of the object's rotation, it
    // gives the same result as the local turn applied from the right in rootRotation.
    _deltaRotation = glm::normalize(objectRotation * _localMotion.rotation * glm::conjugate(objectRotation));
    // A pass with no time gives a velocity of zero instead of a division by zero.
    _velocity = dt > 0.0f ? _deltaPosition / dt : Vector3(0.0f);

    // The callbacks may add or remove components: call the ones found first, through handles.
    std::vector<Handle<Behaviour>>& movers = _callees;
    movers.clear();
    for (const Handle<Component>& h : gameObject().animatorCallees())
        if (Component* c = h.get(); c && c->type().hasPhase(PhaseAnimatorMove) && c->enabled())
            movers.emplace_back(static_cast<Behaviour*>(c));
    // A component that handles the move takes over completely: the animator then moves nothing
    // itself, whatever _applyRootMotion says. Without one, a pass with no motion skips the
    // transform write.
    if (movers.empty()) {
        if (_applyRootMotion && (_localMotion.position != Vector3(0.0f) || _localMotion.rotation != math::identity()))
            transform().setPositionAndRotation(rootPosition(), rootRotation());
        return;
    }
    for (size_t i = 0; i < movers.size(); ++i)
        if (Behaviour* b = movers[i].get()) b->onAnimatorMove();
}

// Built on the current position, so it names this pass's target only until the motion has been
// applied; after that it would add the step again.
Vector3 Animator::rootPosition() const { return transform().position() + _deltaPosition; }

Quaternion Animator::rootRotation() const { return glm::normalize(transform().rotation() * _localMotion.rotation); }

// --- inverse kinematics ---

void Animator::setLookAtPosition(const Vector3& worldPoint) {
    // Look-at settings are accepted only while the IK callbacks run. Calls at any other time are
    // ignored.
    if (_lookAt.valid) _lookAt.position = worldPoint;
}

void Animator::setLookAtWeight(float weight, float bodyWeight, float headWeight, float clampWeight) {
    if (!_lookAt.valid) return;
    _lookAt.weight = std::clamp(weight, 0.0f, 1.0f);
    _lookAt.body = std::clamp(bodyWeight, 0.0f, 1.0f);
    _lookAt.head = std::clamp(headWeight, 0.0f, 1.0f);
    _lookAt.clamp = std::clamp(clampWeight, 0.0f, 1.0f);
}

void Animator::runInverseKinematics() {
    // Each layer with an IK pass gets its own round of callbacks followed by its own look-at, so
    // turns from a later layer come on top of earlier ones. The _callees list is free again here,
    // as the root motion callbacks are done.
    for (size_t l = 0; l < _controller->layers.size(); ++l) {
        if (!_controller->layers[l].ikPass) continue;
        std::vector<Handle<Behaviour>>& calls = _callees;
        calls.clear();
        for (const Handle<Component>& h : gameObject().animatorCallees())
            if (Component* c = h.get(); c && c->type().hasPhase(PhaseAnimatorIK) && c->enabled())
                calls.emplace_back(static_cast<Behaviour*>(c));
        _lookAt.valid = true;
        _lookAt.weight = 0.0f;  // the callbacks set it afresh every pass
        for (size_t i = 0; i < calls.size(); ++i)
            if (Behaviour* b = calls[i].get()) b->onAnimatorIK(static_cast<int>(l));
        _lookAt.valid = false;
        // On a held pass the callbacks still run, but the bones already carry the last turn and
        // must not get it twice.
        if (_posedLastPass) applyLookAt();
    }
}

namespace {
// The direction from `from` to the target, turned back towards `forward` so that it is at
// most maxDegrees away from it.
Vector3 clampedDirection(const Vector3& from, const Vector3& target, const Vector3& forward, float maxDegrees) {
    Vector3 to = target - from;
    float angle = math::angle(forward, to);
    if (angle <= maxDegrees || angle <= 0.0f) return to;
    // Takes the fraction of the full turn that reaches the limit: a target 120 degrees off with a
    // limit of 90 gives 0.75 of the turn. The distance to the target is kept.
    Quaternion limit = math::slerp(math::identity(), math::fromToRotation(forward, to), maxDegrees / angle);
    return limit * forward * glm::length(to);
}

// Turns `bone` by `share` of the rotation that points its facing along `direction`.
void turnTowards(Transform& bone, const Vector3& facingLocal, const Vector3& direction, float share) {
    // A target practically at the head gives no usable direction, so the bone is left as it is.
    if (glm::length(direction) < 1e-4f || share <= 0.0f) return;
    Quaternion full = math::fromToRotation(bone.rotation() * facingLocal, direction);
    // The turn is in world space and so goes to the left of the bone's rotation. A share of 0.5 of
    // a 60 degree turn moves the bone by 30 degrees.
    bone.setRotation(glm::normalize(math::slerp(math::identity(), full, share) * bone.rotation()));
}
}  // namespace

// Turns the chest first and the head second, so the head makes up what the chest left over.
// Without a head nothing is turned, not even the chest.
void Animator::applyLookAt() {
    if (_lookAt.weight <= 0.0f) return;
    Transform* head = getBoneTransform(HumanBodyBones::Head);
    if (!head) return;
    auto remember = [&](Transform* bone) {
        bool posed = std::any_of(_bones.begin(), _bones.end(), [&](const Handle<Transform>& b) { return b == bone; });
        bool known = std::any_of(_lookAtRestore.begin(), _lookAtRestore.end(),
                                 [&](const auto& r) { return r.first == bone; });
        // Bones posed by the controller are rewritten by the next posed pass and need no record.
        // Each other bone is recorded once, before its first turn, so a second IK layer cannot
        // replace the original rotation with a turned one.
        if (!posed && !known) _lookAtRestore.emplace_back(bone, bone->localRotation());
    };
    // The clamp limits how far from the body's forward the head may end up looking.
    const float maxDegrees = 180.0f * (1.0f - _lookAt.clamp);
    const Vector3 forward = transform().forward();
    for (HumanBodyBones role : {HumanBodyBones::UpperChest, HumanBodyBones::Chest, HumanBodyBones::Spine})
        if (Transform* chest = getBoneTransform(role)) {
            remember(chest);
            Vector3 dir = clampedDirection(head->position(), _lookAt.position, forward, maxDegrees);
            // The weights multiply: an overall weight of 0.8 with a body weight of 0.5 turns the
            // chest by 0.4 of the way.
            turnTowards(*chest, _chestForward, dir, _lookAt.weight * _lookAt.body);
            break;
        }
    remember(head);
    // Worked out again because turning the chest may have moved the head.
    Vector3 dir = clampedDirection(head->position(), _lookAt.position, forward, maxDegrees);
    turnTowards(*head, _headForward, dir, _lookAt.weight * _lookAt.head);
}

// --- skeleton ---

bool Animator::isHuman() const {
    // Judged by bones actually found below the object, so an avatar whose hips or head are not
    // there does not count as human.
    return getBoneTransform(HumanBodyBones::Hips) != nullptr && getBoneTransform(HumanBodyBones::Head) != nullptr;
}

// Gives null for a value outside the enum's range, for a role without a bone, and for a bone that
// has since been destroyed.
Transform* Animator::getBoneTransform(HumanBodyBones bone) const {
    int i = static_cast<int>(bone);
    if (i < 0 || i >= kHumanBoneCount) return nullptr;
    return _humanBones[static_cast<size_t>(i)].get();
}

}  // namespace zz
