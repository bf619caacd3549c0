#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

// Writes RGBA rows (top row first) as a PNG. False when the file cannot be written.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace zz
