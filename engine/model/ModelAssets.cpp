/*
 * Connects models to the asset system and to object entries. Start-up registers one loader for
 * whole models and one per part type and file extension. A part request splits its name at the
 * first '#', loads the model through Assets, then runs a type-specific search in it. Failures
 * travel back as a null result with a text in the error argument.
 */
#include "engine/model/ModelAssets.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/SerializeContext.h"
#include "engine/model/GltfImporter.h"
#include "engine/model/ModelBuilder.h"
#include "engine/physics/CollisionShapes.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <nlohmann/json.hpp>

namespace zz {

namespace {

// Turns an exception from the importer into the null and error text that the loader interface
// reports.
std::shared_ptr<Model> loadModel(const std::string& name, std::string& error) {
    try {
        return importGltfFile(Assets::path(name), name);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// The model a part name lies in, and the part's own name.
std::shared_ptr<Model> containerOf(const std::string& name, std::string& part, std::string& error) {
    const size_t hash = name.find('#');
    part = name.substr(hash + 1);
    auto model = Assets::load<Model>(name.substr(0, hash), &error);
    return model;
}

template <class T, class Find>
void registerPart(Find find) {
    for (const char* ext : {"glb", "gltf"})
        Assets::registerPartLoader<T>(ext, [find](const std::string& name, std::string& error) -> std::shared_ptr<T> {
            std::string part;
            auto model = containerOf(name, part, error);
            if (!model) return nullptr;
            // The local model pointer keeps the model alive during the search; the part found is a
            // shared pointer of its own and can outlive it.
            auto found = find(*model, part);
            if (!found) error = name.substr(0, name.find('#')) + ": no part named '" + part + "' of this kind";
            return found;
        });
}

// The full name is tried first, so a mesh really named "Wall:2" is found as such with primitive 0.
// Otherwise "Body:1" splits at the last colon into mesh Body, primitive 1. The caller must check
// the primitive against the mesh's count.
const ModelMesh* meshAndPrimitive(const Model& m, const std::string& part, size_t& primitive) {
    primitive = 0;
    if (const ModelMesh* mesh = m.findMesh(part)) return mesh;
    const size_t colon = part.rfind(':');
    if (colon == std::string::npos) return nullptr;
    const std::string digits = part.substr(colon + 1);
    // Digits only and at most six of them, so std::stoul below can neither throw nor overflow.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return nullptr;
    primitive = std::stoul(digits);
    return m.findMesh(part.substr(0, colon));
}

}  // namespace

void registerModelAssetLoaders() {
    Assets::registerLoader<Model>(loadModel);
    registerPart<AnimationClip>([](const Model& m, const std::string& part) {
        return std::const_pointer_cast<AnimationClip>(m.findClip(part));
    });
    registerPart<Mesh>([](const Model& m, const std::string& part) -> std::shared_ptr<Mesh> {
        size_t k = 0;
        const ModelMesh* mesh = meshAndPrimitive(m, part, k);
        return mesh && k < mesh->primitives.size() ? mesh->primitives[k].mesh : nullptr;
    });
    registerPart<Material>([](const Model& m, const std::string& part) -> std::shared_ptr<Material> {
        for (const auto& mat : m.materials)
            if (mat->name() == part) return mat;
        return nullptr;
    });
    registerPart<TriangleMesh>([](const Model& m, const std::string& part) -> std::shared_ptr<TriangleMesh> {
        // The whole part is the mesh name here; a ":1" suffix is not split off, as the collision
        // mesh joins the primitives.
        const ModelMesh* mesh = m.findMesh(part);
        return mesh ? mesh->collisionMesh() : nullptr;
    });
    ObjectSerializer::registerEntryKey("model", [](const nlohmann::json& value, GameObject& obj, LoadContext& ctx) {
        if (!value.is_string()) ctx.fail("\"model\" must be the content name of a .glb or .gltf file");
        std::string error;
        auto model = Assets::load<Model>(value.get<std::string>(), &error);
        if (!model) ctx.fail(error);
        buildModel(*model, obj);
    }, [](const nlohmann::json& value, std::string& error) {
        // Checks the entry without building objects, though it does load the model. The type test
        // must come first, because get<std::string> throws on other JSON types.
        return value.is_string() && Assets::load<Model>(value.get<std::string>(), &error) != nullptr;
    });
}

namespace {
// Initialising this constant runs the registration; the comma expression only supplies its value.
[[maybe_unused]] const bool g_modelLoaders = (registerModelAssetLoaders(), true);
}

}  // namespace zz
