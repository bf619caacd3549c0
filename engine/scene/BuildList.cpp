/*
 * Turns a JSON document into an ordered list of scenes, where an entry's position is its build
 * index, and looks entries up by name or index. Reading checks each entry before keeping it and
 * throws at the first bad one, so a caller gets a complete list or none. Lookups report a miss
 * through their return value instead of throwing.
 */
#include "engine/scene/BuildList.h"
#include "engine/core/Asset.h"
#include "engine/core/FileReader.h"
#include "engine/core/SerializeContext.h"
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>

namespace zz {

using json = nlohmann::json;

BuildList::BuildList(std::vector<Entry> entries) : _entries(std::move(entries)) {}

std::string BuildList::defaultPath() { return Assets::path("build.json"); }

BuildList BuildList::read(const std::string& path) {
    std::string text, error;
    if (!FileReader::read(path, FileReader::kJsonLimit, text, error)) throw LoadError(error);
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {  // also a number past what a double holds
        throw LoadError(path + ": malformed JSON: " + e.what());
    }
    // The order of the tests matters: on a non-const json, operator[] would insert a missing key
    // as null, or throw the library's own error for an array.
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw LoadError(path + ": the build list is {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
    std::vector<Entry> entries;
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const json& e = doc["scenes"][i];
        const std::string where = path + ": scene " + std::to_string(i);
        // Here e is const, and operator[] on a missing key of a const json is undefined, so
        // contains has to run first.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
            !e["file"].is_string())
            throw LoadError(where + ": an entry needs \"name\" and \"file\" strings");
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "name" && it.key() != "file") throw LoadError(where + ": unknown key '" + it.key() + "'");
        Entry entry{e["name"].get<std::string>(), e["file"].get<std::string>()};
        if (entry.name.empty()) throw LoadError(where + ": empty scene name");
        // Names must be unique because indexOf returns the first match. The comparison is exact:
        // "Menu" and "menu" may both be listed.
        for (const Entry& seen : entries)
            if (seen.name == entry.name) throw LoadError(where + ": scene name '" + entry.name + "' listed twice");
        entries.push_back(std::move(entry));
    }
    return BuildList(std::move(entries));
}

int BuildList::indexOf(std::string_view name) const {
    for (size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the list's own vector, so it must not be kept after the list is replaced
// or destroyed.
const BuildList::Entry* BuildList::at(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &_entries[static_cast<size_t>(index)];
}

}  // namespace zz
