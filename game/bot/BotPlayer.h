#pragma once
// The bot's mind for one scene: every frame it reads its senses and decides what the pad does.
// In order: shoot the nearest zombie it sees (backing off from one too close); go to a health
// box when hurt or an ammunition box when short; keep the flashlight lit, change its battery,
// reload and change weapons when one runs dry; otherwise work on the level's route.
#include "game/bot/BotAim.h"
#include "game/bot/BotCommand.h"
#include "game/bot/BotMover.h"
#include "game/bot/BotRoute.h"
#include "engine/core/Handle.h"
#include <string>

namespace zz {
class GameObject;
class World;
}  // namespace zz

namespace game {

class AIZombieStateMachine;
class BotGoal;
class BotSenses;
class Elevator;
struct BotZombie;

class BotPlayer {
public:
    // Reads the scene's route; false when it has none (the bot then only fights and waits).
    bool start(zz::World& world);
    // One frame's decision; `now` is the game time.
    void think(zz::World& world, const BotSenses& senses, double now, BotCommand& out);

    bool routeDone() const { return _route.done(); }
    const BotRoute& route() const { return _route; }
    int shots() const { return _shots; }
    // What the bot is busy with, for the log.
    const std::string& doing() const { return _doing; }

private:
    bool fight(zz::World& world, const BotSenses& s, double now, BotCommand& out);
    const BotZombie* chooseTarget(const BotSenses& s);
    zz::Vector3 retreat(zz::World& world, const BotSenses& s, const zz::Vector3& from) const;
    bool heal(zz::World& world, const BotSenses& s, double now, BotCommand& out, float reach);
    bool restock(zz::World& world, const BotSenses& s, double now, BotCommand& out);
    bool tendBox(zz::World& world, const BotSenses& s, double now, zz::GameObject* box, BotCommand& out);
    zz::GameObject* nearestBox(zz::World& world, const BotSenses& s, bool health, float reach) const;
    void maintain(const BotSenses& s, double now, BotCommand& out);
    void followRoute(zz::World& world, const BotSenses& s, double now, BotCommand& out);
    bool act(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out);

    bool walk(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out);
    bool take(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out);
    bool open(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out);
    bool useSwitch(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out);
    bool clear(zz::World& world, const BotSenses& s, BotGoal& goal, double now, BotCommand& out);

    // Walks towards `point` along the mesh, facing the way; false once there.
    bool walkTo(zz::World& world, const BotSenses& s, const zz::Vector3& point, float radius, double now,
                BotCommand& out);
    void moveAlong(const BotSenses& s, const zz::Vector3& direction, BotCommand& out) const;
    void lookAt(const BotSenses& s, const zz::Vector3& point, BotCommand& out) const;
    // Uses (taps "Hand") when the look ray rests on `object` or one of its children.
    bool useWhenLookingAt(const BotSenses& s, const zz::GameObject* object, double now, double pause,
                          BotCommand& out);
    void countShots(const BotSenses& s);
    void say(const std::string& what, double now);
    void note(const std::string& what, double now) const;

    BotRoute _route;
    BotMover _mover;
    BotAim _aim{2.0f, 2.0f};
    size_t _goalIndex = static_cast<size_t>(-1);
    double _goalStarted = 0.0;
    double _lastUse = -10.0;
    double _lastToggle = -10.0;
    double _lastBattery = -10.0;
    double _lastReload = -10.0;
    double _lastSwitch = -10.0;
    double _boxStarted = -1.0;
    bool _healing = false;
    bool _restocking = false;
    zz::Handle<zz::GameObject> _lastWeapon;
    zz::Handle<Elevator> _car;  // the lift the bot last worked
    zz::Handle<AIZombieStateMachine> _target;  // the zombie aimed at
    int _lastClip = 0;
    int _shots = 0;
    std::string _doing;
};

}  // namespace game
