/*
 * Writes a buffer to a new, uniquely named file beside the target and reports its name; any
 * failure after creation closes and removes that file.
 */
#include "engine/core/TempFile.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zz {

bool TempFile::write(const std::string& target, const void* data, size_t size, bool sync, std::string& tempPath,
                     std::string& error) {
    std::string pattern = target + ".tmp.XXXXXX";
    // mkostemp fills in the X characters in place, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp opens with O_CREAT | O_EXCL: an existing name, a link included, is never reused.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file beside " + target + ": " + std::strerror(errno);
        return false;
    }
    const std::string path(name.data());
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    int err = 0;
    // A write may take only part of the data: after 4096 of 10000 bytes the next call starts at
    // offset 4096.
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            err = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (ok && sync && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // The descriptor is closed even after a failure, but the first error is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());
        // Uses the saved code because close and unlink may have changed errno.
        error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    tempPath = path;
    return true;
}

}  // namespace zz
