// glTF 2.0 models (.glb containers and .gltf text): imported with every check, then built into
// a world as a scene's model entry would.
#include "FuzzSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/model/GltfImporter.h"
#include "engine/model/Model.h"
#include "engine/model/ModelBuilder.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    static zz::World* world = new zz::World();
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        auto model = zz::importGltf(bytes, "fuzz.glb", (zz::fuzz::scratch() / "model").string());
        if (model) zz::buildModel(*model, *world->createGameObject("Model"));
    } catch (const std::exception&) {
    }
    world->system<zz::SceneManager>().loadNow(zz::SceneFile());
    return 0;
}
