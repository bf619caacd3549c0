/*
 * Converts a scene between its JSON file and memory, checking only the outer form: the name, the
 * settings object and the objects array. Reading parses the text and hands it to fromJson, which
 * throws before a faulty scene can reach the caller. Writing goes the other way through toJson.
 * Objects and settings sit behind shared pointers to const JSON, so copying a scene shares both
 * blocks instead of duplicating them.
 */
#include "engine/scene/SceneFile.h"
#include "engine/core/FileReader.h"
#include "engine/core/SerializeContext.h"
#include <nlohmann/json.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zz {

using json = nlohmann::json;

// Both blocks start as empty JSON of the right kind, never null, so the accessors can dereference
// them without a check.
SceneFile::SceneFile()
    : _objects(std::make_shared<const json>(json::array())), _settings(std::make_shared<const json>(json::object())) {}

SceneFile SceneFile::read(const std::string& path) {
    std::string text, error;
    if (!FileReader::read(path, FileReader::kJsonLimit, text, error)) throw LoadError(error);
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& e) {  // also a number past what a double holds
        throw LoadError(path + ": malformed JSON: " + e.what());
    }
    return fromJson(document, path);
}

SceneFile SceneFile::fromJson(const json& document, const std::string& file) {
    const std::string where = file.empty() ? std::string("<memory>") : file;
    if (!document.is_object()) throw LoadError(where + ": a scene file holds one JSON object");
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != "name" && it.key() != "settings" && it.key() != "objects")
            throw LoadError(where + ": unknown key '" + it.key() + "' (a scene has \"name\", \"settings\", \"objects\")");
    if (!document.contains("name") || !document["name"].is_string() || document["name"].get<std::string>().empty())
        throw LoadError(where + ": the scene needs a \"name\" string");
    SceneFile scene;
    scene._name = document["name"].get<std::string>();
    scene._file = file;
    // Both blocks are optional when read: a document holding only a name gives a scene with an
    // empty array and an empty object from the constructor.
    if (document.contains("objects")) {
        if (!document["objects"].is_array()) throw LoadError(where + ": \"objects\" must be an array");
        scene.setObjects(document["objects"]);
    }
    if (document.contains("settings")) {
        if (!document["settings"].is_object()) throw LoadError(where + ": \"settings\" must be an object");
        scene.setSettings(document["settings"]);
    }
    return scene;
}

json SceneFile::toJson() const {
    json j = json::object();
    j["name"] = _name;
    // Empty settings are left out, while objects are written even when the array is empty.
    if (!_settings->empty()) j["settings"] = *_settings;
    j["objects"] = *_objects;
    return j;
}

void SceneFile::write(const std::string& path) const {
    const std::string temp = path + ".tmp";
    {
        // The inner scope ends before the rename, so the stream is closed and the temporary file
        // complete by then. Truncating discards whatever an earlier interrupted write left there.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw LoadError(path + ": cannot write the scene file");
        out << toJson().dump(2) << '\n';
        // Buffered output can fail late, for example on a full disk; flushing here makes the check
        // below see it before the old file is replaced.
        out.flush();
        if (!out) throw LoadError(path + ": writing the scene file failed");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw LoadError(path + ": cannot replace the scene file");
    }
}

// A new block is allocated rather than the old one changed, so other SceneFile copies sharing the
// old block keep their contents.
void SceneFile::setObjects(const json& objects) { _objects = std::make_shared<const json>(objects); }
void SceneFile::setSettings(const json& settings) { _settings = std::make_shared<const json>(settings); }

// The pointer leads into the settings block, so it is good only while some SceneFile still holds
// that block; setSettings may free it.
const json* SceneFile::setting(std::string_view key) const {
    auto it = _settings->find(key);
    return it == _settings->end() ? nullptr : &*it;
}

}  // namespace zz
