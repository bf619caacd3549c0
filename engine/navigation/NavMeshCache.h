#pragma once
#include "engine/navigation/NavBuildInput.h"
#include "engine/navigation/NavMeshData.h"
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zz {

// Baked meshes kept on disk, one file per key. The key hashes the geometry, the settings and
// the file layout version, so any change to a scene's static colliders or its agent settings
// points at a different file and rebakes.
class NavMeshCache {
public:
    explicit NavMeshCache(std::filesystem::path dir) : _dir(std::move(dir)) {}

    static uint64_t key(const NavBuildInput& input, const NavBakeSettings& settings);
    std::filesystem::path fileFor(uint64_t key) const;

    // Nothing when the file is missing, damaged or written for another key; error says which.
    std::optional<NavMeshData> load(uint64_t key, std::string* error = nullptr) const;
    // Writes through a temporary file and a rename, so a crash never leaves half a file behind.
    bool store(uint64_t key, const NavMeshData& data, std::string* error = nullptr) const;

    const std::filesystem::path& directory() const { return _dir; }

private:
    std::filesystem::path _dir;
};

}  // namespace zz
