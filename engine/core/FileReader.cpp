/*
 * Reads a whole file into a string or byte vector, after checking that it is a regular file within
 * the caller's limit. Both read overloads go through the one readInto template, which reports
 * failure by false and a message; readText turns that into an exception.
 */
#include "engine/core/FileReader.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zz {

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string sizeText(size_t bytes) {
    // The division rounds down, so 1.5 MiB is shown as "1 MiB".
    if (bytes >= FileReader::kMiB) return std::to_string(bytes / FileReader::kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

template <class Buffer>
bool readInto(const std::string& path, size_t limit, Buffer& out, std::string& error) {
    // The buffer is emptied first, so old contents do not survive a failure; after a failed read
    // it may still hold the chunks read so far.
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer; the check below refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the one read, even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": " + kindOf(st.st_mode) + ", not a regular file";
        ::close(fd);
        return false;
    }
    const auto tooLarge = [&] { error = path + ": larger than the " + sizeText(limit) + " such a file may have"; };
    if (static_cast<uintmax_t>(st.st_size) > limit) {
        tooLarge();
        ::close(fd);
        return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal may interrupt the read before any data arrives; this is no error, so the
            // read is tried again.
            if (errno == EINTR) continue;
            error = path + ": cannot be read: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        // The end is taken from read itself and not from st_size, so a file that shrinks or grows
        // meanwhile is read to its real end.
        if (n == 0) break;
        // The file may grow while we read it.
        if (out.size() + static_cast<size_t>(n) > limit) {
            tooLarge();
            ::close(fd);
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool FileReader::read(const std::string& path, size_t limit, std::string& out, std::string& error) {
    return readInto(path, limit, out, error);
}

bool FileReader::read(const std::string& path, size_t limit, std::vector<uint8_t>& out, std::string& error) {
    return readInto(path, limit, out, error);
}

std::string FileReader::readText(const std::string& path, size_t limit) {
    std::string text, error;
    if (!read(path, limit, text, error)) throw std::runtime_error(error);
    return text;
}

std::string FileReader::notRegularKind(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder gives "a folder". Any failure of stat
    // gives the empty result, not only an absent file.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return kindOf(st.st_mode);
}

}  // namespace zz
