#pragma once
// The project's fixed tables of layer and tag names. Layers are numbers 0..31 with names;
// masks are 32-bit sets of layers.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

struct LayerMask {
    uint32_t value = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static constexpr LayerMask everything() { return LayerMask(0xffffffffu); }
    bool operator==(const LayerMask&) const = default;
};

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    // Names a layer; called by the game at start-up for its own layers.
    static void define(int layer, std::string name);
    // -1 for an unknown name.
    static int nameToLayer(std::string_view name);
    static const std::string& layerToName(int layer);
    // The mask of several layers by name; unknown names add nothing.
    static LayerMask getMask(std::initializer_list<std::string_view> names);
    static LayerMask getMask(const std::vector<std::string>& names);
};

class Tags {
public:
    static void define(std::string tag);
    static bool isDefined(std::string_view tag);
    static const std::vector<std::string>& all();
};

}  // namespace zz
