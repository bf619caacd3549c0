/*
 * Keeps mesh data on the CPU, derives normals and bounds from it, and copies it to the GPU on
 * demand. Each vertex, index or bone setter raises the version; uploadMesh compares it with the
 * version stored beside the GL names and refills the buffers when they differ, and drawMesh goes
 * through uploadMesh first. The names are also tied to the serial of the context that made them,
 * so those of a closed context are neither reused nor deleted. Upload and draw need a current GL
 * context.
 */
#include "engine/render/Mesh.h"

#include "engine/platform/Window.h"
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>

namespace zz {
namespace {

// Interleaved layout of one vertex in the buffer, 56 bytes. The attribute pointers in uploadMesh
// take their offsets from these members, so a change of type or count here needs the matching
// change there.
struct PackedVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
    uint8_t boneIndex[4];
    float boneWeight[4];
};

// Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
uint8_t toByte(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Deletes only names made by the live context; in another context the same numbers could belong to
// other objects. Serial 0 marks a mesh never uploaded.
void releaseGpu(Mesh::Gpu& gpu) {
    if (gpu.serial != 0 && gpu.serial == Window::liveContextSerial()) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteBuffers(1, &gpu.ebo);
    }
    gpu = {};
}

}  // namespace

Bounds transformBounds(const Bounds& local, const Matrix4& m) {
    Vector3 centre = Vector3(m * Vector4(local.center, 1.0f));
    // m[j][i] is column j, row i. Summing absolute values gives the box around all turned corners:
    // a quarter turn about z carries extents (2, 1, 0) to (1, 2, 0).
    Vector3 e(0.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * local.extents[j];
    return {centre, e};
}

Mesh::~Mesh() { releaseGpu(_gpu); }

void Mesh::setVertices(std::vector<Vector3> v) {
    _vertices = std::move(v);
    recalculateBounds();
    ++_version;
}
void Mesh::setNormals(std::vector<Vector3> v) { _normals = std::move(v); ++_version; }
void Mesh::setUv(std::vector<Vector2> v) { _uv = std::move(v); ++_version; }
void Mesh::setColors(std::vector<Color> v) { _colors = std::move(v); ++_version; }
void Mesh::setTriangles(std::vector<uint32_t> t) { _triangles = std::move(t); ++_version; }
void Mesh::setBoneWeights(std::vector<BoneWeight> w) { _boneWeights = std::move(w); ++_version; }
void Mesh::setBindposes(std::vector<Matrix4> m) { _bindposes = std::move(m); ++_version; }

void Mesh::recalculateNormals() {
    std::vector<Vector3> n(_vertices.size(), Vector3(0.0f));
    for (size_t i = 0; i + 2 < _triangles.size(); i += 3) {
        uint32_t a = _triangles[i], b = _triangles[i + 1], c = _triangles[i + 2];
        if (a >= _vertices.size() || b >= _vertices.size() || c >= _vertices.size()) continue;
        // Clockwise winding in a left-handed frame: the outward normal is (c - a) x (b - a).
        Vector3 face = glm::cross(_vertices[c] - _vertices[a], _vertices[b] - _vertices[a]);
        // The cross product is left unnormalized: its length is twice the triangle's area, so
        // larger faces weigh more in a shared vertex's normal.
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (auto& v : n) v = math::normalized(v);
    _normals = std::move(n);
    ++_version;
}

// An empty mesh gets a zero box at the origin. The version stays as it is, because bounds are not
// part of the uploaded data.
void Mesh::recalculateBounds() {
    if (_vertices.empty()) {
        _bounds = {};
        return;
    }
    Vector3 lo = _vertices[0], hi = _vertices[0];
    for (const auto& v : _vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    _bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// Version, GPU names and creation order are not copied: the clone starts at version 1 with no
// buffers, so its first draw uploads it.
std::shared_ptr<Mesh> Mesh::clone() const {
    auto m = std::make_shared<Mesh>(_name);
    m->_vertices = _vertices;
    m->_normals = _normals;
    m->_uv = _uv;
    m->_colors = _colors;
    m->_triangles = _triangles;
    m->_boneWeights = _boneWeights;
    m->_bindposes = _bindposes;
    m->_bounds = _bounds;
    return m;
}

bool uploadMesh(const Mesh& mesh) {
    Mesh::Gpu& gpu = mesh.gpu();
    int serial = Window::liveContextSerial();
    if (gpu.serial != serial) gpu = {};  // buffers of a closed context are gone with it
    if (gpu.vao && gpu.version == mesh.version()) return gpu.indexCount > 0;

    const auto& v = mesh.vertices();
    std::vector<PackedVertex> packed(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        PackedVertex& p = packed[i];
        p = {};
        p.position[0] = v[i].x, p.position[1] = v[i].y, p.position[2] = v[i].z;
        // Short or absent attribute lists get defaults: an up normal, zero uv, white colour, and
        // full weight on bone 0 so the weights still sum to one.
        Vector3 n = i < mesh.normals().size() ? mesh.normals()[i] : Vector3(0, 1, 0);
        p.normal[0] = n.x, p.normal[1] = n.y, p.normal[2] = n.z;
        if (i < mesh.uv().size()) p.uv[0] = mesh.uv()[i].x, p.uv[1] = mesh.uv()[i].y;
        Color c = i < mesh.colors().size() ? mesh.colors()[i] : Color::white();
        p.color[0] = toByte(c.r), p.color[1] = toByte(c.g), p.color[2] = toByte(c.b), p.color[3] = toByte(c.a);
        if (i < mesh.boneWeights().size()) {
            const BoneWeight& w = mesh.boneWeights()[i];
            for (int k = 0; k < 4; ++k) {
                p.boneIndex[k] = w.index[k];
                p.boneWeight[k] = w.weight[k];
            }
        } else {
            p.boneWeight[0] = 1.0f;
        }
    }
    // Indices past the vertex list would read outside the buffer: drop such triangles.
    std::vector<uint32_t> indices;
    indices.reserve(mesh.triangles().size());
    const auto& t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        if (t[i] < v.size() && t[i + 1] < v.size() && t[i + 2] < v.size()) {
            indices.insert(indices.end(), {t[i], t[i + 1], t[i + 2]});
        }
    }

    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
        gpu.serial = serial;
    }
    // The vertex array must be bound first: it records the element buffer and the attribute setup
    // that follow.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)), packed.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(PackedVertex);
    auto offset = [](size_t o) { return reinterpret_cast<const void*>(o); };
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(PackedVertex, position)));
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(PackedVertex, normal)));
    glEnableVertexAttribArray(kAttribUv);
    glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(PackedVertex, uv)));
    glEnableVertexAttribArray(kAttribColor);
    // Normalized, so bytes 0..255 reach the shader as 0..1; the bone indices below use the integer
    // call and stay whole numbers.
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(PackedVertex, color)));
    glEnableVertexAttribArray(kAttribBoneIndices);
    glVertexAttribIPointer(kAttribBoneIndices, 4, GL_UNSIGNED_BYTE, stride, offset(offsetof(PackedVertex, boneIndex)));
    glEnableVertexAttribArray(kAttribBoneWeights);
    glVertexAttribPointer(kAttribBoneWeights, 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(PackedVertex, boneWeight)));
    // Unbinding keeps later element buffer binds from changing this mesh's vertex array.
    glBindVertexArray(0);
    gpu.version = mesh.version();
    gpu.indexCount = static_cast<int>(indices.size());
    return gpu.indexCount > 0;
}

void drawMesh(const Mesh& mesh) {
    if (!uploadMesh(mesh)) return;
    glBindVertexArray(mesh.gpu().vao);
    glDrawElements(GL_TRIANGLES, mesh.gpu().indexCount, GL_UNSIGNED_INT, nullptr);
}

}  // namespace zz
