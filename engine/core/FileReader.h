#pragma once
// Reading files the program did not write itself (content, input scripts, stores, caches). A file
// is read only when it is a regular file no larger than a limit that fits its kind: a device such
// as /dev/zero would otherwise fill memory, a FIFO would block for ever, and a folder gives a
// library message that names no file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class FileReader {
public:
    // Limits per kind of file, far above anything we make and far below what hurts.
    static constexpr size_t kMiB = 1024 * 1024;
    static constexpr size_t kJsonLimit = 64 * kMiB;     // scenes, prefabs, build list, controllers, clips
    static constexpr size_t kSoundLimit = 256 * kMiB;   // WAVE and Ogg files
    static constexpr size_t kImageLimit = 128 * kMiB;   // textures
    static constexpr size_t kModelLimit = 256 * kMiB;   // models
    static constexpr size_t kSmallLimit = 16 * kMiB;    // input scripts, preference stores, bindings

    // Reads the whole of `path` into `out`. False when it is not a regular file, is larger than
    // `limit`, or cannot be read; `error` then names the file and why.
    static bool read(const std::string& path, size_t limit, std::string& out, std::string& error);
    static bool read(const std::string& path, size_t limit, std::vector<uint8_t>& out, std::string& error);
    // The same, throwing std::runtime_error with that message.
    static std::string readText(const std::string& path, size_t limit);

    // "a folder", "a FIFO", "a device", ... for a file that is there but not regular; empty when
    // it is regular or absent.
    static std::string notRegularKind(const std::string& path);
};

}  // namespace zz
