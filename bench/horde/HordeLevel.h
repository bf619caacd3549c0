#pragma once
// The level of the horde workload: a 100 x 100 m floor (a box 1 m thick, top at y = 0) and
// 40 obstacles of 2 x 3 x 2 m on a fixed grid.
#include <glm/glm.hpp>
#include <vector>

namespace horde {

struct Block {
    glm::vec3 center;
    glm::vec3 size;
};

inline Block floorBlock() { return {{0, -0.5f, 0}, {100, 1, 100}}; }

inline std::vector<Block> obstacles() {
    std::vector<Block> out;
    for (int i = 0; i < 40; ++i)
        out.push_back({{-45.0f + float(i % 8) * 12.5f + 3.0f, 1.5f, -40.0f + float(i / 8) * 18.0f + 5.0f},
                       {2, 3, 2}});
    return out;
}

}  // namespace horde
