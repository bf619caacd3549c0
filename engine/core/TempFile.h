#pragma once
// Writing a file whole: the bytes go to a fresh temporary file beside the target, which the
// caller then renames over it. The temporary file is created exclusively under a name of its own
// (never an existing name, never through a symbolic link), so a planted link or a stale file
// cannot make us write somewhere else.
#include <cstddef>
#include <string>

namespace zz {

class TempFile {
public:
    // Creates "TARGET.tmp.XXXXXX" beside `target`, writes `size` bytes, flushes them to disk when
    // `sync` is set, and closes it. True with its name in `tempPath`; false with the reason in
    // `error` (nothing is left behind then).
    static bool write(const std::string& target, const void* data, size_t size, bool sync, std::string& tempPath,
                      std::string& error);
};

}  // namespace zz
