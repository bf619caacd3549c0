#include "engine/render/InstanceBuffer.h"

#include "engine/platform/Window.h"
#include "engine/render/Mesh.h"
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>

namespace zz {

InstanceBuffer::~InstanceBuffer() {
    if (_buffer && _serial == Window::liveContextSerial()) glDeleteBuffers(1, &_buffer);
}

int InstanceBuffer::add(const Matrix4& model) {
    _matrices.push_back(model);
    return static_cast<int>(_matrices.size()) - 1;
}

void InstanceBuffer::upload() {
    int serial = Window::liveContextSerial();
    if (!_buffer || _serial != serial) {
        glGenBuffers(1, &_buffer);
        _serial = serial;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    // A fresh store each pass: the driver need not wait for draws still reading the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_matrices.size() * sizeof(Matrix4)), _matrices.data(),
                 GL_STREAM_DRAW);
}

void InstanceBuffer::draw(const Mesh& mesh, int first, int count) const {
    if (count <= 0 || !uploadMesh(mesh)) return;
    glBindVertexArray(mesh.gpu().vao);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    for (unsigned c = 0; c < 4; ++c) {
        unsigned slot = kAttribInstanceModel + c;
        glEnableVertexAttribArray(slot);
        auto offset = static_cast<size_t>(first) * sizeof(Matrix4) + c * sizeof(Vector4);
        glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4), reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(slot, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.gpu().indexCount, GL_UNSIGNED_INT, nullptr, count);
    // Plain draws of this mesh must not keep reading a buffer that the next pass replaces.
    for (unsigned c = 0; c < 4; ++c) glDisableVertexAttribArray(kAttribInstanceModel + c);
}

}  // namespace zz
