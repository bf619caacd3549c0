// Prefab files: one object entry instantiated, as a level does at run time, under a parent and
// at a position, then destroyed.
#include "FuzzSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    static zz::World* world = new zz::World();
    auto root = std::make_shared<nlohmann::json>(nlohmann::json::parse(data, data + size, nullptr, false));
    if (root->is_discarded() || !root->is_object()) return 0;
    const zz::Prefab prefab(root, "fuzz.json");
    try {
        prefab.instantiate(*world);
        zz::GameObject* parent = world->createGameObject("Parent");
        prefab.instantiate(*world, zz::Vector3(1, 2, 3), zz::Quaternion(1, 0, 0, 0), &parent->transform());
    } catch (const zz::LoadError&) {
    }
    world->system<zz::SceneManager>().loadNow(zz::SceneFile());
    return 0;
}
