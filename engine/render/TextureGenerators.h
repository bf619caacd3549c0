#pragma once
#include "engine/render/Texture.h"

#include <memory>
#include <string_view>

namespace zz {

// Pictures made in code, reachable as assets "generated/<name>":
//   blood         red splatter whose alpha is the order in which blood covers the screen
//                 (edges first; every pixel is covered at full amount)
//   blood_normal  the normal map of that splatter's thickness
//   particle      soft white disc for particles
//   checker       grey checker board
//   white, black, grey, bump
std::shared_ptr<Texture2D> generateTexture(std::string_view name, int size = 256);

}  // namespace zz
