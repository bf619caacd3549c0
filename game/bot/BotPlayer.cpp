#include "game/bot/BotPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/ai/AIZombieStateMachine.h"
#include "game/bot/BotGoal.h"
#include "game/bot/BotSenses.h"
#include "game/core/FPSController.h"
#include "game/core/WaveTrigger.h"
#include "game/interaction/AmmoBox.h"
#include "game/interaction/DynamicObject.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/FlashlightManager.h"
#include "game/interaction/HealthBox.h"
#include "game/weapons/WeaponBase.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {

constexpr float kFightRange = 22.0f;      // m: zombies seen nearer than this are shot at
constexpr float kTooClose = 2.6f;         // m: nearer than this the bot backs off while shooting
constexpr float kTurnPerFrame = 6.0f;     // degrees a frame: a quick hand on the stick
constexpr float kWalkTurnPerFrame = 4.0f;
constexpr float kHurt = 45.0f;            // health under which the bot looks for a health box
constexpr float kHealed = 98.0f;
constexpr float kBoxReach = 40.0f;        // m of walking to a box at most
constexpr float kCritical = 30.0f;        // health under which a near box beats a fight
constexpr float kCriticalReach = 12.0f;   // m: how near that box must be
constexpr float kStepBack = 1.5f;         // m a retreat looks ahead
constexpr float kPeekRange = 2.0f;        // m: a hidden zombie this near is stepped round
constexpr float kSwitchTarget = 1.5f;     // m nearer another zombie must be to draw the aim
constexpr float kQuietRange = 14.0f;      // m: no awake zombie this near lets the bot run or restock
constexpr float kLowBattery = 30.0f;      // flashlight charge under which a battery goes in
constexpr double kGoalPatience = 150.0;   // s on one step before giving up on it
constexpr double kClearPatience = 420.0;  // s on a wave

// The middle of an object's box collider (pick-ups, door leaves, switches), else its position.
zz::Vector3 centreOf(const zz::GameObject& o) {
    if (const zz::BoxCollider* box = o.getComponent<zz::BoxCollider>()) return o.transform().transformPoint(box->center());
    return o.transform().position();
}

bool partOf(const zz::GameObject* struck, const zz::GameObject* object) {
    return struck && object && struck->transform().isChildOf(object->transform());
}

}  // namespace

bool BotPlayer::start(zz::World& world) {
    _mover.reset();
    _goalIndex = static_cast<size_t>(-1);
    _healing = _restocking = false;
    return _route.load(world);
}

void BotPlayer::say(const std::string& what, double now) {
    if (what == _doing) return;
    _doing = what;
    char at[32];
    std::snprintf(at, sizeof at, "%.1f s: ", now);
    zz::Log::write("Bot: " + std::string(at) + what);
}

// A passing action for the log, leaving what the bot is busy with as it is.
void BotPlayer::note(const std::string& what, double now) const {
    char at[32];
    std::snprintf(at, sizeof at, "%.1f s: ", now);
    zz::Log::write("Bot: " + std::string(at) + what);
}

void BotPlayer::think(zz::World& world, const BotSenses& s, double now, BotCommand& out) {
    if (const FPSController* mover = s.mover())
        _aim = BotAim(mover->mouseLook().XSensitivity, mover->mouseLook().YSensitivity);
    countShots(s);
    // Badly hurt with a box close by, the box comes first: it refills in a moment.
    if (s.health() < kCritical && heal(world, s, now, out, kCriticalReach)) return;
    if (fight(world, s, now, out)) return;
    if (heal(world, s, now, out, kBoxReach)) return;
    maintain(s, now, out);
    if (restock(world, s, now, out)) return;
    followRoute(world, s, now, out);
}

void BotPlayer::countShots(const BotSenses& s) {
    const WeaponBase* weapon = s.weapon();
    const zz::GameObject* object = weapon ? &weapon->gameObject() : nullptr;
    if (!weapon) return;
    if (object == _lastWeapon.get() && weapon->currentammo() < _lastClip) _shots += _lastClip - weapon->currentammo();
    _lastWeapon = const_cast<zz::GameObject*>(object);
    _lastClip = weapon->currentammo();
}

// --- fighting ---

bool BotPlayer::fight(zz::World& world, const BotSenses& s, double now, BotCommand& out) {
    const BotZombie* z = chooseTarget(s);
    // An empty gun is no fight: change weapons or fetch ammunition first.
    const WeaponBase* weapon = s.weapon();
    if (!z || !weapon || weapon->currentammo() + weapon->ammo() == 0) return false;
    lookAt(s, z->aim, out);
    const float error = BotAim::error(s.eye(), s.forward(), z->aim);
    // A body is about 0.35 m wide: fire once the view is on it.
    const float tolerance = std::max(1.0f, std::atan2(0.15f, z->distance) * zz::math::kRadToDeg);
    if (error < tolerance) out.hold("Fire1");
    if (z->distance > 6.0f) out.hold("Aim");
    const float away = glm::length(BotMover::flat(s.feet() - z->feet));
    if (away < kTooClose) moveAlong(s, retreat(world, s, z->feet), out);
    _mover.reset();
    say("fighting " + z->machine->gameObject().name(), now);
    return true;
}

// The nearest zombie in sight; the one already aimed at is kept unless another is clearly
// nearer, so the view does not swing between two of a crowd every frame.
const BotZombie* BotPlayer::chooseTarget(const BotSenses& s) {
    const BotZombie* nearest = s.nearestVisible(kFightRange);
    const BotZombie* kept = nullptr;
    for (const BotZombie& z : s.zombies())
        if (z.visible && z.distance <= kFightRange && z.machine == _target.get()) kept = &z;
    const BotZombie* chosen = kept && nearest && nearest->distance > kept->distance - kSwitchTarget ? kept : nearest;
    _target = chosen ? chosen->machine : nullptr;
    return chosen;
}

// Away from a zombie along the mesh: straight back when the floor goes on there, else the
// nearest turn to either side that keeps the feet on it (not into a wall or a corner).
zz::Vector3 BotPlayer::retreat(zz::World& world, const BotSenses& s, const zz::Vector3& from) const {
    const zz::Vector3 back = zz::math::normalized(BotMover::flat(s.feet() - from));
    auto& nav = world.system<zz::NavigationSystem>();
    for (float turn : {0.0f, 35.0f, -35.0f, 70.0f, -70.0f, 105.0f, -105.0f}) {
        const zz::Vector3 way = zz::math::angleAxis(turn, zz::math::kUp) * back;
        const zz::Vector3 ahead = s.feet() + way * kStepBack;
        const auto onMesh = nav.samplePosition(ahead, 0.5f);
        if (onMesh && glm::length(BotMover::flat(onMesh->position - ahead)) < 0.15f) return way;
    }
    return zz::Vector3(0.0f);
}

// --- health and ammunition boxes ---

zz::GameObject* BotPlayer::nearestBox(zz::World& world, const BotSenses& s, bool health, float reach) const {
    zz::GameObject* best = nullptr;
    float bestLength = reach;
    auto& nav = world.system<zz::NavigationSystem>();
    auto consider = [&](zz::GameObject* box) {
        const auto onMesh = nav.samplePosition(box->transform().position(), 1.5f);
        if (!onMesh) return;
        const float length = BotMover::pathLength(world, s.feet(), onMesh->position);
        if (length >= 0.0f && length < bestLength) {
            best = box;
            bestLength = length;
        }
    };
    if (health)
        for (HealthBox* b : world.findObjectsOfType<HealthBox>()) consider(&b->gameObject());
    else
        for (AmmoBox* b : world.findObjectsOfType<AmmoBox>()) consider(&b->gameObject());
    return best;
}

bool BotPlayer::tendBox(zz::World& world, const BotSenses& s, double now, zz::GameObject* box, BotCommand& out) {
    const zz::Vector3 centre = centreOf(*box);
    if (s.lookedAt() && partOf(s.lookedAt(), box)) {
        if (_boxStarted < 0.0) _boxStarted = now;
        lookAt(s, centre, out);
        return true;
    }
    _boxStarted = -1.0;
    const auto onMesh = world.system<zz::NavigationSystem>().samplePosition(box->transform().position(), 1.5f);
    const zz::Vector3 stand = onMesh ? onMesh->position : box->transform().position();
    const float reach = s.useDistance() * 0.6f;
    if (glm::length(BotMover::flat(centre - s.feet())) > reach && walkTo(world, s, stand, 0.3f, now, out)) {
        if (glm::length(BotMover::flat(centre - s.feet())) < 2.5f) lookAt(s, centre, out);
        return true;
    }
    lookAt(s, centre, out);
    return true;
}

bool BotPlayer::heal(zz::World& world, const BotSenses& s, double now, BotCommand& out, float reach) {
    if (!_healing && s.health() >= kHurt) return false;
    if (s.health() >= kHealed) {
        _healing = false;
        return false;
    }
    zz::GameObject* box = nearestBox(world, s, true, reach);
    if (!box) {
        _healing = false;
        return false;
    }
    _healing = true;
    say("healing at " + box->name(), now);
    return tendBox(world, s, now, box, out);
}

bool BotPlayer::restock(zz::World& world, const BotSenses& s, double now, BotCommand& out) {
    const WeaponBase* weapon = s.weapon();
    const int total = weapon ? weapon->ammo() + weapon->currentammo() : 0;
    // Short of ammunition it waits for a quiet moment; with none at all it goes now.
    if (!weapon || (total > 0 && s.nearestAwake(kQuietRange))) {
        _restocking = false;
        return false;
    }
    if (!_restocking && total >= weapon->clipSize()) return false;
    if (weapon->ammo() >= weapon->maxAmmo() || (_restocking && _boxStarted >= 0.0 && now - _boxStarted > 6.0)) {
        _restocking = false;
        return false;
    }
    zz::GameObject* box = nearestBox(world, s, false, kBoxReach);
    if (!box) {
        _restocking = false;
        return false;
    }
    _restocking = true;
    say("taking ammunition at " + box->name(), now);
    return tendBox(world, s, now, box, out);
}

// --- flashlight, battery, reload, weapons ---

void BotPlayer::maintain(const BotSenses& s, double now, BotCommand& out) {
    if (const FlashlightManager* light = s.flashlight(); light && light->hasFlashlight) {
        if (!light->usingFlashlight && now - _lastToggle > 2.0) {
            out.tap("Flashlight");
            _lastToggle = now;
        }
        if (light->health < kLowBattery && light->battery_quantity >= 1.0f && now - _lastBattery > 1.0) {
            out.tap("UseBattery");
            _lastBattery = now;
            note("a fresh battery in the flashlight", now);
        }
    }
    const WeaponBase* weapon = s.weapon();
    if (!weapon) return;
    const bool quiet = !s.nearestAwake(kQuietRange);
    if (quiet && weapon->currentammo() < weapon->clipSize() / 2 && weapon->ammo() > 0 && now - _lastReload > 2.0) {
        out.hold("Reload");
        _lastReload = now;
        note("reloading", now);
    }
    if (weapon->currentammo() + weapon->ammo() == 0 && now - _lastSwitch > 3.0) {
        out.tap("NextWeapon");
        _lastSwitch = now;
        note("the other weapon: this one is empty", now);
    }
}

// --- the route ---

void BotPlayer::followRoute(zz::World& world, const BotSenses& s, double now, BotCommand& out) {
    // Between floors the feet belong to neither: the route waits for the car to stop.
    if (const Elevator* car = _car.get(); car && car->moving()) return;
    BotGoal* goal = _route.current(s.feet());
    if (!goal) {
        say("at the end of the route", now);
        return;
    }
    if (_route.index() != _goalIndex) {
        _goalIndex = _route.index();
        _goalStarted = now;
        _mover.reset();
    }
    const double patience = goal->kind() == BotGoal::Action::Clear ? kClearPatience : kGoalPatience;
    if (now - _goalStarted > patience) {
        say("gave up on " + BotRoute::describe(*goal), now);
        _route.advance();
        return;
    }
    say(goal->action + " " + BotRoute::describe(*goal), now);
    if (act(world, s, *goal, now, out)) _route.advance();
}

bool BotPlayer::act(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out) {
    switch (goal.kind()) {
    case BotGoal::Action::Walk:
    case BotGoal::Action::Exit: return walk(world, s, goal, now, out) && goal.kind() == BotGoal::Action::Walk;
    case BotGoal::Action::Take: return take(world, s, goal, now, out);
    case BotGoal::Action::Open: return open(world, s, goal, now, out);
    case BotGoal::Action::Call:
    case BotGoal::Action::Ride: return useSwitch(world, s, goal, now, out);
    case BotGoal::Action::Clear: return clear(world, s, goal, now, out);
    default: return true;
    }
}

bool BotPlayer::walk(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out) {
    return !walkTo(world, s, goal.transform().position(), 0.5f, now, out);
}

bool BotPlayer::take(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out) {
    const zz::GameObject* item = goal.target.get();
    if (!item) return true;
    const zz::Vector3 centre = centreOf(*item);
    if (!useWhenLookingAt(s, item, now, 0.4, out) && walkTo(world, s, goal.transform().position(), 0.3f, now, out)) {
        if (glm::length(BotMover::flat(centre - s.feet())) < 2.0f) lookAt(s, centre, out);
        return false;
    }
    lookAt(s, centre, out);
    return false;
}

bool BotPlayer::open(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out) {
    const DynamicObject* door = BotRoute::doorOf(goal);
    const zz::GameObject* leaf = door ? door->animPrefab.get() : nullptr;
    if (!door || !leaf) return true;
    if (walkTo(world, s, goal.transform().position(), 0.3f, now, out)) return false;
    lookAt(s, centreOf(*leaf), out);
    if (!door->moving() && !door->doorOpen) useWhenLookingAt(s, leaf, now, 1.5, out);
    return false;
}

bool BotPlayer::useSwitch(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out) {
    const zz::GameObject* button = goal.target.get();
    Elevator* car = BotRoute::carOf(goal);
    if (!button || !car) return true;
    _car = car;
    if (walkTo(world, s, goal.transform().position(), 0.3f, now, out)) return false;
    lookAt(s, centreOf(*button), out);
    if (!car->moving() && car->CurrentFloor() != goal.floor) useWhenLookingAt(s, button, now, 1.0, out);
    return false;
}

bool BotPlayer::clear(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out) {
    const WaveTrigger* wave = BotRoute::waveOf(goal);
    if (!wave) return true;
    const zz::Transform* group = wave->transform().parent();
    const BotZombie* hunted = nullptr;
    float nearest = 1e9f;
    for (const BotZombie& z : s.zombies()) {
        if (!group || !z.machine->transform().isChildOf(*group)) continue;
        const float d = glm::distance(z.feet, s.feet());
        if (d < nearest) {
            nearest = d;
            hunted = &z;
        }
    }
    if (wave->state() == WaveTrigger::WaveState::Running && hunted) {
        // Close by but hidden (behind a door leaf or a curtain): step round it until it shows.
        if (!hunted->visible && BotMover::near(s.feet(), hunted->feet, kPeekRange)) {
            const zz::Vector3 to = zz::math::normalized(BotMover::flat(hunted->feet - s.feet()));
            const float side = std::fmod(now, 4.0) < 2.0 ? 1.0f : -1.0f;
            moveAlong(s, zz::math::normalized(zz::Vector3(-to.z * side, 0.0f, to.x * side) + to * 0.3f), out);
            lookAt(s, hunted->aim, out);
            return false;
        }
        walkTo(world, s, hunted->feet, hunted->visible ? 1.5f : 0.8f, now, out);
        return false;
    }
    walkTo(world, s, goal.transform().position(), 0.5f, now, out);
    return false;
}

// --- moving and looking ---

bool BotPlayer::walkTo(zz::World& world, const BotSenses& s, const zz::Vector3& point, float radius, double now,
                       BotCommand& out) {
    if (BotMover::near(s.feet(), point, radius)) return false;
    const zz::Vector3 direction = _mover.steer(world, s.feet(), point, now);
    if (glm::dot(direction, direction) < 1e-6f) return false;
    moveAlong(s, direction, out);
    float x = 0.0f, y = 0.0f;
    _aim.alongFloor(s.forward(), direction, kWalkTurnPerFrame, x, y);
    out.lookX = x;
    out.lookY = y;
    if (!s.nearestAwake(kQuietRange) && glm::length(BotMover::flat(point - s.feet())) > 3.0f) out.hold("Run");
    return true;
}

void BotPlayer::moveAlong(const BotSenses& s, const zz::Vector3& direction, BotCommand& out) const {
    const zz::Vector3 ahead = zz::math::normalized(BotMover::flat(s.forward()));
    const zz::Vector3 right(ahead.z, 0.0f, -ahead.x);
    out.vertical = std::clamp(glm::dot(direction, ahead), -1.0f, 1.0f);
    out.horizontal = std::clamp(glm::dot(direction, right), -1.0f, 1.0f);
}

void BotPlayer::lookAt(const BotSenses& s, const zz::Vector3& point, BotCommand& out) const {
    _aim.toward(s.eye(), s.forward(), point, kTurnPerFrame, out.lookX, out.lookY);
}

bool BotPlayer::useWhenLookingAt(const BotSenses& s, const zz::GameObject* object, double now, double pause,
                                 BotCommand& out) {
    if (!partOf(s.lookedAt(), object)) return false;
    if (now - _lastUse >= pause) {
        out.tap("Hand");
        _lastUse = now;
    }
    return true;
}

}  // namespace game
