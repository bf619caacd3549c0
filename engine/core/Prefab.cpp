/*
 * Keeps one parsed object entry in memory and builds objects from it on demand. fromFile() parses
 * and checks the entry once; each instantiate() then hands a copy to ObjectSerializer::load(),
 * with the prefab's file name for its messages. The loader registered at the end connects this to
 * Assets.
 */
#include "engine/core/Prefab.h"
#include "engine/core/FileReader.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zz {

Prefab::Prefab(std::shared_ptr<const nlohmann::json> root, std::string file)
    : _root(std::move(root)), _file(std::move(file)) {}

std::shared_ptr<Prefab> Prefab::fromFile(const std::string& path) {
    std::string text, error;
    if (!FileReader::read(path, FileReader::kJsonLimit, text, error)) throw LoadError(error);
    try {
        auto root = std::make_shared<nlohmann::json>(nlohmann::json::parse(text));
        if (!root->is_object()) throw LoadError(path + ": a prefab file holds one object entry");
        return std::make_shared<Prefab>(std::move(root), path);
    } catch (const nlohmann::json::exception& e) {  // also a number past what a double holds
        throw LoadError(path + ": malformed JSON: " + e.what());
    }
}

GameObject* Prefab::instantiate(World& world, Transform* parent) const {
    // load() takes an array, so the entry is wrapped as its single element, and the front of the
    // result is the prefab's root. The `false` is `runStarts`.
    auto objs = ObjectSerializer::load(nlohmann::json::array({*_root}), world, parent, _file, false);
    return objs.empty() ? nullptr : objs.front();
}

GameObject* Prefab::instantiate(World& world, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) const {
    auto objs = ObjectSerializer::load(nlohmann::json::array({*_root}), world, parent, _file, false, &position,
                                       &rotation);
    return objs.empty() ? nullptr : objs.front();
}

namespace {
// Registers during static initialisation; the bool exists only to give the lambda something to
// initialise.
const bool g_prefabLoader = [] {
    Assets::registerLoader<Prefab>([](const std::string& name, std::string& error) -> std::shared_ptr<Prefab> {
        try {
            return Prefab::fromFile(Assets::path(name));
        } catch (const LoadError& e) {
            // Assets loaders report failure through `error` and a null result, so the exception is
            // converted here.
            error = e.what();
            return nullptr;
        }
    });
    return true;
}();
}  // namespace

}  // namespace zz
