#pragma once
// Decoding a picture file (PNG, JPG, ... through stb_image) as 8-bit RGBA, read through the
// engine's file checks and refused when its size is absurd, so a hostile file cannot take all memory.
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

struct PictureFile {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The largest side a picture may have.
    static constexpr int kMaxSide = 16384;

    // Reads and decodes `path`; `bottomUp` puts the last row first (GL's order). False with the
    // file and the reason in `error`.
    static bool read(const std::string& path, bool bottomUp, PictureFile& out, std::string& error);
    static bool decode(const std::vector<uint8_t>& bytes, const std::string& name, bool bottomUp, PictureFile& out,
                       std::string& error);
};

}  // namespace zz
