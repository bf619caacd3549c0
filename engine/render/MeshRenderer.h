#pragma once
#include "engine/render/Renderer.h"

namespace zz {

// Draws the mesh of the object's MeshFilter with the transform of the object.
class MeshRenderer final : public Renderer {
    ZZ_COMPONENT(MeshRenderer, Renderer)

    Bounds bounds() const override;
    void collect(std::vector<DrawItem>& out) override;
};

}  // namespace zz
