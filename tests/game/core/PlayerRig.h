#pragma once
// A small level for the player's tests: the scene registry, a 40 x 40 floor and the real
// player prefab, in a world stepped at 50 frames per second (one physics step per frame),
// with its own preference file so saved checkpoints of other runs never leak in.
#include "engine/audio/Audio.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/platform/PreferenceStore.h"
#include "game/core/CharacterManager.h"
#include "game/core/FPSController.h"
#include "game/core/GameSceneManager.h"
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace playertest {

// The folder of this test process's preference files, removed when the process ends.
struct PrefsFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zz_player_tests_" + std::to_string(::getpid()));
    ~PrefsFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

inline std::string freshPrefsPath() {
    static int counter = 0;
    static PrefsFolder folder;
    const std::filesystem::path& dir = folder.dir;
    std::filesystem::create_directories(dir);
    auto file = dir / ("prefs" + std::to_string(++counter) + ".json");
    std::filesystem::remove(file);
    return file.string();
}

struct PlayerRig {
    static constexpr float kFrame = 0.02f;

    // `beforeStart` runs after the prefab is placed and before its start-up (saved checkpoints).
    explicit PlayerRig(bool withRegistry = true, zz::Vector3 at = {0.0f, 0.92f, 0.0f},
                       const std::function<void()>& beforeStart = {}) {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        prefsPath = freshPrefsPath();
        zz::PlayerPrefs::open(prefsPath);
        world.makeCurrent();
        zz::Time::setTimeScale(1.0f);
        if (beforeStart) beforeStart();
        if (withRegistry) {
            // The registry with the scene's shared blood burst, as a level holds them.
            const nlohmann::json objects = nlohmann::json::parse(R"([
              {"name": "GameSceneManager",
               "components": [{"type": "GameSceneManager", "fields": {"_bloodParticles": "Blood Particles"}}]},
              {"name": "Blood Particles",
               "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false, "emissionRate": 0,
                 "startLifetime": 30, "maxParticles": 100000}}]}
            ])");
            auto made = zz::ObjectSerializer::load(objects, world, nullptr, "player test rig", true);
            registry = made.front()->getComponent<game::GameSceneManager>();
        }
        zz::GameObject* floor = world.createGameObject("Floor");
        floor->transform().setPosition({0.0f, -0.5f, 0.0f});
        floor->addComponent<zz::BoxCollider>()->setSize({40.0f, 1.0f, 40.0f});
        player = prefab()->instantiate(world, at, zz::math::identity());
        controller = player->getComponent<game::FPSController>();
        character = player->getComponent<game::CharacterManager>();
        capsule = player->getComponent<zz::CharacterController>();
        frame();  // start-up, and the capsule settles on the floor
        settle();
    }
    ~PlayerRig() {
        zz::Time::setTimeScale(1.0f);
        zz::Audio::setGlobalVolume(1.0f);
        std::error_code ignored;
        std::filesystem::remove(prefsPath, ignored);
        std::filesystem::remove(std::filesystem::path(prefsPath).parent_path(), ignored);  // once empty
    }

    static std::shared_ptr<zz::Prefab> prefab() {
        static std::shared_ptr<zz::Prefab> p = zz::Prefab::fromFile(zz::Assets::path("prefabs/player.json"));
        return p;
    }

    zz::ScriptedInput& input() { return world.system<zz::Input>().script(); }
    void frame() { world.runFrame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void settle() {
        for (int i = 0; i < 50 && !capsule->isGrounded(); ++i) frame();
        frames(2);
    }
    // Holds a button down for one frame, as a press.
    void press(const std::string& button) {
        input().setButton(button, true);
        frame();
        input().setButton(button, false);
    }
    zz::GameObject* child(const std::string& path) const {
        zz::Transform* t = player->transform().find(path);
        return t ? &t->gameObject() : nullptr;
    }
    float planarSpeed() const {
        zz::Vector3 v = capsule->velocity();
        v.y = 0.0f;
        return glm::length(v);
    }

    std::string prefsPath;
    zz::World world;
    game::GameSceneManager* registry = nullptr;
    zz::GameObject* player = nullptr;
    game::FPSController* controller = nullptr;
    game::CharacterManager* character = nullptr;
    zz::CharacterController* capsule = nullptr;
};

}  // namespace playertest
