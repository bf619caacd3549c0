#pragma once
// What the fuzz targets share: the real content folder, a quiet log, and a private folder for
// targets whose loader reads from disk (removed when the fuzzer exits), which also holds the
// navigation caches scenes bake, so fuzzing never fills the user's own cache.
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zz::fuzz {

inline const std::filesystem::path& scratch();

inline void quiet() {
    static const bool once = [] {
        Assets::setContentDir(ZZ_CONTENT_DIR);
        ::setenv("XDG_CACHE_HOME", (scratch() / "cache").c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        Log::setEcho(false);
        return true;
    }();
    (void)once;
    Log::clear();
}

// A folder of this process under the temporary directory.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zz_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("zz_fuzz_" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
}

}  // namespace zz::fuzz
