#pragma once
#include "engine/core/Math.h"

#include <vector>

namespace zz {

class Mesh;

// Model matrices of many copies of a mesh, sent to the GPU once per pass, and the instanced
// draws that read them (one GL draw for every object of a run with the same mesh and material).
class InstanceBuffer {
public:
    InstanceBuffer() = default;
    ~InstanceBuffer();
    InstanceBuffer(const InstanceBuffer&) = delete;
    InstanceBuffer& operator=(const InstanceBuffer&) = delete;

    void clear() { _matrices.clear(); }
    // Adds a matrix and returns its index.
    int add(const Matrix4& model);
    int size() const { return static_cast<int>(_matrices.size()); }
    // Sends the matrices added since clear() (call before the draws that read them).
    void upload();
    // Draws `count` copies of the mesh with the matrices from `first` on.
    void draw(const Mesh& mesh, int first, int count) const;

private:
    std::vector<Matrix4> _matrices;
    unsigned _buffer = 0;
    int _serial = 0;
};

}  // namespace zz
