#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "game/core/PlayerInfo.h"
#include <type_traits>
#include <unordered_map>

namespace zz {
class ParticleSystem;
}

namespace game {

class AIStateMachine;

// The scene's switchboard from engine instance ids (of colliders and rigid bodies) to the
// zombie state machines and player records behind them. Zombies register under several keys;
// the first registration under a key wins and nothing is ever removed, so a destroyed zombie
// stays listed and reads as null through its handle. Lookups are constant-time.
class GameSceneManager : public zz::Behaviour {
    ZZ_COMPONENT(GameSceneManager, zz::Behaviour)

    // The scene's registry: the cached one while it exists, else the first active one found in
    // the current world (after a scene load the old one is gone). Null when the scene has none.
    static GameSceneManager* instance();

    // The shared blood effect; may be null, then users skip it.
    zz::ParticleSystem* bloodParticles() const;

    // The state machine type is only complete where its users include it, so these two are
    // templates instantiated at the call site (SM is AIStateMachine in game code).
    template <class SM = AIStateMachine>
    void RegisterAIStateMachine(int key, SM* stateMachine) {
        storeStateMachine(key, static_cast<zz::Behaviour*>(stateMachine));
    }
    template <class SM = AIStateMachine>
    SM* GetAIStateMachine(int key) const {
        return static_cast<SM*>(findStateMachine(key));
    }

    void RegisterPlayerInfo(int key, const PlayerInfo& playerInfo);
    // The record stored under `key`, or null.
    const PlayerInfo* GetPlayerInfo(int key) const;

private:
    void storeStateMachine(int key, zz::Behaviour* stateMachine);
    zz::Behaviour* findStateMachine(int key) const;

    zz::Handle<zz::ParticleSystem> _bloodParticles;
    // Created with the component, before any start-up, so others can register from their own
    // earliest start-up whatever order the engine runs them in.
    std::unordered_map<int, zz::Handle<zz::Behaviour>> _stateMachines;
    std::unordered_map<int, PlayerInfo> _playerInfos;
    static zz::Handle<GameSceneManager> _instance;
};

}  // namespace game
