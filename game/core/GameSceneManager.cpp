/*
 * Finds the current world's registry through a shared handle and keeps two tables by key: state
 * machines as handles, player records as copies.
 */
#include "game/core/GameSceneManager.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace game {

ZZ_DEFINE_COMPONENT(GameSceneManager) {
    type.field("_bloodParticles", &GameSceneManager::_bloodParticles);
}

zz::Handle<GameSceneManager> GameSceneManager::_instance;

GameSceneManager* GameSceneManager::instance() {
    zz::World* world = zz::World::current();
    GameSceneManager* cached = _instance.get();
    // A registry of another world (tests run several one after another) is not this scene's.
    if (cached && world && &cached->world() == world) return cached;
    // Without a current world this clears the cache as well, and the caller gets null.
    cached = world ? world->findObjectOfType<GameSceneManager>() : nullptr;
    _instance = cached;
    return cached;
}

zz::ParticleSystem* GameSceneManager::bloodParticles() const { return _bloodParticles.get(); }

void GameSceneManager::storeStateMachine(int key, zz::Behaviour* stateMachine) {
    _stateMachines.try_emplace(key, stateMachine);
}

zz::Behaviour* GameSceneManager::findStateMachine(int key) const {
    auto it = _stateMachines.find(key);
    return it == _stateMachines.end() ? nullptr : it->second.get();
}

void GameSceneManager::RegisterPlayerInfo(int key, const PlayerInfo& playerInfo) {
    _playerInfos.try_emplace(key, playerInfo);
}

// The pointer leads into the map itself. It survives later registrations, since an unordered_map
// does not move its elements when it grows, but not the manager's destruction.
const PlayerInfo* GameSceneManager::GetPlayerInfo(int key) const {
    auto it = _playerInfos.find(key);
    return it == _playerInfos.end() ? nullptr : &it->second;
}

}  // namespace game
