#pragma once
#include "engine/animation/AnimatorHash.h"
#include <cstdint>
#include <string_view>

namespace zz {

// What a layer is playing: the state's identifiers, its normalised time (the integer part
// counts the loops done), its length in seconds at speed 1 and its speed.
struct AnimatorStateInfo {
    int32_t shortNameHash = 0;
    int32_t fullPathHash = 0;  // of "Layer.State"
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 1.0f;
    bool loop = false;

    // True for the state's short name or its "Layer.State" path.
    bool isName(std::string_view name) const {
        int32_t id = animatorHash(name);
        return id == shortNameHash || id == fullPathHash;
    }
};

}  // namespace zz
