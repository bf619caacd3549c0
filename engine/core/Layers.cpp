/*
 * Keeps the layer and tag names in two function-local tables, built on first use, so they are
 * ready even for a caller that runs during static initialisation. Layer lookups scan the fixed
 * array by index, and the masks are built from those lookups; tags are a growing list without
 * duplicates.
 */
#include "engine/core/Layers.h"
#include <algorithm>
#include <array>

namespace zz {

namespace {
std::array<std::string, Layers::kCount>& layerNames() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
std::vector<std::string>& tagNames() {
    static std::vector<std::string> tags{"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player",
                                         "GameController"};
    return tags;
}
}  // namespace

void Layers::define(int layer, std::string name) {
    if (layer >= 0 && layer < kCount) layerNames()[static_cast<size_t>(layer)] = std::move(name);
}

int Layers::nameToLayer(std::string_view name) {
    // Unnamed layers, such as 3 at the start, hold an empty string, so without this check an empty
    // name would match the first of them.
    if (name.empty()) return -1;
    auto& names = layerNames();
    for (int i = 0; i < kCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::layerToName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < kCount ? layerNames()[static_cast<size_t>(layer)] : none;
}

LayerMask Layers::getMask(std::initializer_list<std::string_view> names) {
    LayerMask m;
    // "Water" (4) and "UI" (5) give 16 | 32 = 48.
    for (auto n : names)
        if (int l = nameToLayer(n); l >= 0) m.value |= 1u << l;
    return m;
}

LayerMask Layers::getMask(const std::vector<std::string>& names) {
    LayerMask m;
    for (auto& n : names)
        if (int l = nameToLayer(n); l >= 0) m.value |= 1u << l;
    return m;
}

void Tags::define(std::string tag) {
    if (!isDefined(tag)) tagNames().push_back(std::move(tag));
}
bool Tags::isDefined(std::string_view tag) {
    auto& t = tagNames();
    return std::find(t.begin(), t.end(), tag) != t.end();
}
const std::vector<std::string>& Tags::all() { return tagNames(); }

}  // namespace zz
