#pragma once
#include "engine/core/Message.h"
#include <cstdint>
#include <string_view>

namespace zz {

// The numeric identifier of an animator parameter, state or layer name. A pure function of
// the name, so game code can compute its identifiers once, before any animator exists.
constexpr int32_t animatorHash(std::string_view name) { return static_cast<int32_t>(hashName(name)); }

}  // namespace zz
