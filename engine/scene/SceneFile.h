#pragma once
// A scene on disk:
//   {"name": "Zazaredu",
//    "settings": {"navigation": {...}, ...},   optional; systems read their own block by key
//    "objects": [ ...object entries in the scene-file form (see ObjectSerializer.h)... ]}
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace zz {

class SceneFile {
public:
    SceneFile();

    // Reads and checks the outer form; throws LoadError naming the file and the problem.
    // The objects themselves are checked when the scene is loaded into a world.
    static SceneFile read(const std::string& path);
    static SceneFile fromJson(const nlohmann::json& document, const std::string& file);
    nlohmann::json toJson() const;
    // Writes through a temporary file so a crash never leaves half a scene behind.
    void write(const std::string& path) const;

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    // Where the scene came from (for messages); empty for scenes made in code.
    const std::string& file() const { return _file; }
    void setFile(std::string file) { _file = std::move(file); }

    // The object entries, a JSON array.
    const nlohmann::json& objects() const { return *_objects; }
    void setObjects(const nlohmann::json& objects);
    // The settings block, a JSON object; a key names one system's settings.
    const nlohmann::json& settings() const { return *_settings; }
    void setSettings(const nlohmann::json& settings);
    // One system's block, or null when the scene has none.
    const nlohmann::json* setting(std::string_view key) const;

private:
    std::string _name;
    std::string _file;
    std::shared_ptr<const nlohmann::json> _objects;
    std::shared_ptr<const nlohmann::json> _settings;
};

}  // namespace zz
