#pragma once
#include "engine/core/Component.h"

#include <memory>

namespace zz {

class Mesh;

// The mesh a mesh renderer on the same object draws (and a mesh collider may use).
class MeshFilter final : public Component {
    ZZ_COMPONENT(MeshFilter, Component)

    const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
    void setMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }

private:
    std::shared_ptr<Mesh> _mesh;
};

}  // namespace zz
