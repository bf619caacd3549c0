// Scene files: parsed, checked and instantiated into a live world (components made, their
// fields read, references resolved, prefabs and models pulled from content).
#include "FuzzSupport.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    static zz::World* world = new zz::World();
    const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    zz::SceneManager& scenes = world->system<zz::SceneManager>();
    try {
        scenes.loadNow(zz::SceneFile::fromJson(doc, "fuzz.json"));
        // Saving must take back what loading made.
        const nlohmann::json saved = scenes.capture().toJson();
        scenes.loadNow(zz::SceneFile::fromJson(saved, "saved.json"));
    } catch (const zz::LoadError&) {
    }
    scenes.loadNow(zz::SceneFile());
    return 0;
}
