#pragma once
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/CreationOrder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zz {

// Axis-aligned box by centre and half size.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
};

// The world box around a local box carried by a matrix.
Bounds transformBounds(const Bounds& local, const Matrix4& m);

// Up to four bones per vertex, strongest first.
struct BoneWeight {
    glm::u8vec4 index{0};
    Vector4 weight{1, 0, 0, 0};
};

// Triangle mesh kept on the CPU (so headless runs, colliders and pose baking can read it)
// and uploaded to the GPU lazily by the renderer whenever it changed. Front faces wind
// clockwise seen from outside in the left-handed world.
class Mesh : public Asset {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : _name(std::move(name)) {}
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }

    const std::vector<Vector3>& vertices() const { return _vertices; }
    const std::vector<Vector3>& normals() const { return _normals; }
    const std::vector<Vector2>& uv() const { return _uv; }
    const std::vector<Color>& colors() const { return _colors; }
    const std::vector<uint32_t>& triangles() const { return _triangles; }
    const std::vector<BoneWeight>& boneWeights() const { return _boneWeights; }
    const std::vector<Matrix4>& bindposes() const { return _bindposes; }

    void setVertices(std::vector<Vector3> v);
    void setNormals(std::vector<Vector3> v);
    void setUv(std::vector<Vector2> v);
    void setColors(std::vector<Color> v);
    void setTriangles(std::vector<uint32_t> t);
    void setBoneWeights(std::vector<BoneWeight> w);
    void setBindposes(std::vector<Matrix4> m);

    void recalculateNormals();
    void recalculateBounds();
    const Bounds& bounds() const { return _bounds; }
    bool skinned() const { return !_boneWeights.empty() && !_bindposes.empty(); }

    // A deep copy with its own GPU buffers (the pose baking of skinned meshes writes into one).
    std::shared_ptr<Mesh> clone() const;

    // Bumped by every change; the renderer re-uploads when it differs from what it sent.
    uint64_t version() const { return _version; }

    // GPU side, managed by the renderer.
    struct Gpu {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int serial = 0;
        uint64_t version = 0;
        int indexCount = 0;
    };
    Gpu& gpu() const { return _gpu; }

    const CreationOrder& creationOrder() const { return _made; }

private:
    std::string _name;
    std::vector<Vector3> _vertices, _normals;
    std::vector<Vector2> _uv;
    std::vector<Color> _colors;
    std::vector<uint32_t> _triangles;
    std::vector<BoneWeight> _boneWeights;
    std::vector<Matrix4> _bindposes;
    Bounds _bounds;
    uint64_t _version = 1;
    mutable Gpu _gpu;
    CreationOrder _made;
};

// Uploads the mesh if the current context has not got its latest version. Returns false for an
// empty mesh (nothing to draw).
bool uploadMesh(const Mesh& mesh);
void drawMesh(const Mesh& mesh);

}  // namespace zz
