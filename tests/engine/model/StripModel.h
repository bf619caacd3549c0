#pragma once
// A small glTF written out by hand for the model tests: a strip of two quads standing up the
// y axis, skinned to two joints ("Lower" at x = 0.25 and "Upper" one unit above it, listed in
// the skin as [Upper, Lower]), and one clip "bend": Upper turns 90 degrees about z and back
// (linear), Lower steps up by 0.5 at t = 1 (step) and Upper grows from 1 to 2 (cubic, flat
// tangents).
#include <nlohmann/json.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace strip {

struct Parts {
    nlohmann::json doc;
    std::vector<uint8_t> bin;
};

// The document and its one buffer (not yet linked: `gltf()` and `glb()` do that).
Parts parts();
// As a .gltf text with the buffer inline as a data URI.
// `edit` changes the finished document (buffers linked) before it is written.
using Edit = std::function<void(nlohmann::json&)>;
std::vector<uint8_t> gltf(const Parts& p, const Edit& edit = {});
// As a .glb container.
std::vector<uint8_t> glb(const Parts& p, const Edit& edit = {});

}  // namespace strip
