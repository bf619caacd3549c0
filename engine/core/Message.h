#pragma once
#include "engine/core/Math.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zz {

class Object;

// The argument of a by-name message: nothing, or one value of these kinds.
using MessageArg = std::variant<std::monostate, int, float, bool, Vector3, std::string, Object*>;

enum class ArgKind : uint8_t { None, Int, Float, Bool, Vector, String, Object };

inline ArgKind argKind(const MessageArg& a) { return static_cast<ArgKind>(a.index()); }

template <class T>
constexpr ArgKind argKindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<U, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<U, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<U, Vector3>) return ArgKind::Vector;
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) return ArgKind::String;
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<Object, std::remove_pointer_t<U>>) return ArgKind::Object;
    else static_assert(sizeof(U) == 0, "unsupported message argument type");
}

// Stable 32-bit FNV-1a hash of a name; message and routine tables are keyed by it.
constexpr uint32_t hashName(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace zz
