#pragma once
// The scenes of the build, by index and name. Index 0 is the main menu.
//   content/build.json: {"scenes": [{"name": "Menu", "file": "scenes/Menu.json"}, ...]}
// File names are relative to the content folder.
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class BuildList {
public:
    struct Entry {
        std::string name;
        std::string file;
    };

    BuildList() = default;
    explicit BuildList(std::vector<Entry> entries);

    // Throws LoadError naming the file and the entry at fault.
    static BuildList read(const std::string& path);
    // The project's list: build.json in the content folder.
    static std::string defaultPath();

    int count() const { return static_cast<int>(_entries.size()); }
    const std::vector<Entry>& entries() const { return _entries; }
    // -1 when no scene has that name.
    int indexOf(std::string_view name) const;
    // Null outside 0..count-1.
    const Entry* at(int index) const;

private:
    std::vector<Entry> _entries;
};

}  // namespace zz
