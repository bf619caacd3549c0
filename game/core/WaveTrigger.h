#pragma once
// One wave of zombies: sits on the trigger volume inside the wave's group object, beside the
// wave's zombies. The zombies sleep until a collider enters the volume (or a door sends
// "Action"); once none of them is left under the group the checkpoint is stored and the HUD
// shows its "saved" notice. Only solid colliders entering the volume count, not other
// trigger volumes (sensors, noise spheres). The group's name is the wave's key in the preference store, so a
// wave cleared in an earlier run stays asleep for good.
//
// States: asleep (zombies inactive, isEnable off), running (zombies active, key absent) and
// cleared (key present).
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <string>
#include <vector>

namespace zz {
class GameObject;
class Transform;
class TypeInfo;
}  // namespace zz

namespace game {

class WaveTrigger : public zz::Behaviour {
    ZZ_COMPONENT(WaveTrigger, zz::Behaviour)

    enum class WaveState { Asleep, Running, Cleared };

    void Action();
    zz::Routine EnableAll();

    WaveState state() const;
    // The wave's key: its group's name; empty when the trigger has no group.
    const std::string& waveKey() const { return _waveKey; }
    bool isEnabled() const { return isEnable; }

protected:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(zz::Collider& other) override;

private:
    bool zombieLeft() const;
    void storeCheckpoint();
    bool keyUsable() const;

    zz::Handle<zz::Transform> _checkpoint;
    std::vector<zz::Handle<zz::GameObject>> zombies;
    bool isEnable = false;

    std::string _waveKey;
    // The zombies' disable-on-death type, found once by name: the AI is a subsystem above this.
    const zz::TypeInfo* _disableOnDead = nullptr;
    // A wave whose key cannot be written (no group, or a group named like one of the game's
    // own keys) remembers its clearing here for this run only.
    bool _clearedThisRun = false;
};

// Whether `key` is one of the store's fixed keys ("Player X", "Saved", "Weapon3", ...), which
// a wave group must not be named after.
bool IsReservedPreferenceKey(const std::string& key);

}  // namespace game
