// The surface tags a bullet's impact is chosen by, entered in the engine's tag table when the
// library loads, before any scene file is read.
#include "engine/core/Layers.h"

namespace game {
namespace {

const bool g_defined = [] {
    for (const char* tag : {"concrete", "GROUND", "nodecal", "metal", "wood", "water", "glass", "flesh"})
        zz::Tags::define(tag);
    return true;
}();

}  // namespace
}  // namespace game
