/*
 * Turns an encoded picture into 8-bit RGBA pixels. read() fetches the bytes under a size limit and
 * passes them to decode(), which checks length and dimensions before unpacking. `out` is written
 * only once decoding has succeeded, so a failed call leaves it as it was.
 */
#include "engine/core/PictureFile.h"
#include "engine/core/FileReader.h"
#include <stb_image.h>

namespace zz {

bool PictureFile::read(const std::string& path, bool bottomUp, PictureFile& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!FileReader::read(path, FileReader::kImageLimit, bytes, error)) return false;
    return decode(bytes, path, bottomUp, out, error);
}

bool PictureFile::decode(const std::vector<uint8_t>& bytes, const std::string& name, bool bottomUp, PictureFile& out,
                         std::string& error) {
    const auto reason = [] { return std::string(stbi_failure_reason() ? stbi_failure_reason() : "unknown format"); };
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = name + ": not a picture (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    // Reads the header alone, so the side limit applies before pixel memory is taken; 16384 x
    // 16384 x 4 bytes is already 1 GiB.
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &n)) {
        error = name + ": not a readable picture: " + reason();
        return false;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        error = name + ": a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
                std::to_string(kMaxSide) + " a side)";
        return false;
    }
    // stb_image keeps this flag between calls, so it is set either way each time.
    stbi_set_flip_vertically_on_load(bottomUp ? 1 : 0);
    // The 4 forces RGBA output; `n` still reports the file's own channel count.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &n, 4);
    if (!pixels) {
        error = name + ": not a readable picture: " + reason();
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace zz
