#include "game/core/WaveTrigger.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PreferenceStore.h"
#include "game/core/MyUIManager.h"
#include <algorithm>
#include <cctype>

namespace game {

ZZ_DEFINE_COMPONENT(WaveTrigger) {
    type.field("_checkpoint", &WaveTrigger::_checkpoint);
    type.field("zombies", &WaveTrigger::zombies);
    type.state("isEnable", &WaveTrigger::isEnable);
    type.message("Action", &WaveTrigger::Action);
    type.routine("EnableAll", &WaveTrigger::EnableAll);
}

namespace {
constexpr int32_t kAbsent = -1;
}  // namespace

bool IsReservedPreferenceKey(const std::string& key) {
    for (const char* fixed : {"Player X", "Player Y", "Player Z", "Saved", "CurrentMelee", "CurrentLight", "CurrentHeavy"})
        if (key == fixed) return true;
    constexpr std::string_view weapon = "Weapon";
    if (key.size() > weapon.size() && key.compare(0, weapon.size(), weapon) == 0)
        return std::all_of(key.begin() + weapon.size(), key.end(), [](unsigned char c) { return std::isdigit(c); });
    return false;
}

bool WaveTrigger::keyUsable() const { return !_waveKey.empty() && !IsReservedPreferenceKey(_waveKey); }

// The zombies go to sleep in the earliest phase: a wave kept under a distance manager comes
// alive, trigger and zombies together, in the middle of a frame, and its zombies must not get
// a frame of their own before the trigger's start.
void WaveTrigger::awake() {
    for (const auto& z : zombies)
        if (zz::GameObject* o = z.get()) o->setActive(false);
}

void WaveTrigger::start() {
    zz::GameObject* group = gameObject().parentObject();
    _waveKey = group ? group->name() : std::string();
    _disableOnDead = zz::TypeInfo::find("AIDisableOnDead");
    if (!group) {
        zz::Log::write("WaveTrigger " + gameObject().path() + " has no wave group above it: its clearing is not kept");
    } else if (!keyUsable()) {
        zz::Log::write("WaveTrigger " + gameObject().path() + ": the wave group's name '" + _waveKey +
                       "' is one of the game's own preference keys; rename the group (its clearing is not kept)");
    } else {
        for (const WaveTrigger* other : world().findObjectsOfType<WaveTrigger>(true))
            if (other != this && other->gameObject().parentObject() &&
                other->gameObject().parentObject() != group && other->gameObject().parentObject()->name() == _waveKey) {
                zz::Log::write("WaveTrigger " + gameObject().path() + ": another wave group is also named '" + _waveKey +
                               "'; clearing one of them clears both");
                break;
            }
    }
    isEnable = keyUsable() && zz::PlayerPrefs::getInt(_waveKey, kAbsent) >= 0;
}

// A body coming in starts the wave: the player's capsule, a zombie's. Other volumes do not:
// a zombie's sensor sphere reaches ten metres and more, so a woken wave would wake every wave
// near it at once, and the player's footstep noise would wake a wave from metres away.
void WaveTrigger::onTriggerEnter(zz::Collider& other) {
    if (!other.isTrigger()) Action();
}

void WaveTrigger::Action() {
    if (!isEnable) startRoutine(EnableAll(), "EnableAll");
}

zz::Routine WaveTrigger::EnableAll() {
    isEnable = true;
    for (const auto& z : zombies)
        if (zz::GameObject* o = z.get()) o->setActive(true);
    co_await zz::nextFrame();
}

bool WaveTrigger::zombieLeft() const {
    const zz::GameObject* group = gameObject().parentObject();
    if (!group || !_disableOnDead) return false;
    // Only active objects count: a sleeping zombie is no obstacle, a destroyed one is gone.
    return group->getComponentInChildren(*_disableOnDead, false) != nullptr;
}

void WaveTrigger::fixedUpdate() {
    // The flags first: a sleeping or cleared wave does not search its group every step.
    if (!isEnable) return;
    if (_clearedThisRun) return;
    if (zombieLeft()) return;
    if (keyUsable() && zz::PlayerPrefs::getInt(_waveKey, kAbsent) != kAbsent) return;
    storeCheckpoint();
}

void WaveTrigger::storeCheckpoint() {
    if (const zz::Transform* point = _checkpoint.get()) {
        const zz::Vector3 p = point->position();
        zz::PlayerPrefs::setFloat("Player X", p.x);
        zz::PlayerPrefs::setFloat("Player Y", p.y);
        zz::PlayerPrefs::setFloat("Player Z", p.z);
    } else {
        zz::Log::write("WaveTrigger " + gameObject().path() + " has no checkpoint: the wave is kept as cleared, the respawn point is not moved");
    }
    zz::PlayerPrefs::setInt("Saved", 1);
    if (keyUsable()) zz::PlayerPrefs::setInt(_waveKey, 1);
    _clearedThisRun = true;
    if (MyUIManager* hud = MyUIManager::Instance()) hud->ShowSaved();
}

WaveTrigger::WaveState WaveTrigger::state() const {
    if (_clearedThisRun || (keyUsable() && zz::PlayerPrefs::getInt(_waveKey, kAbsent) != kAbsent)) return WaveState::Cleared;
    return isEnable ? WaveState::Running : WaveState::Asleep;
}

}  // namespace game
