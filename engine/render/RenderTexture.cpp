/*
 * Builds the GL objects behind an off-screen target when they are first asked for, and builds them
 * again once the window's context has been replaced. Drawing, sampling and copying all reach the
 * objects through create(), which compares the stored context serial with the live one. The object
 * names are mutable so that this can happen inside const calls.
 */
#include "engine/render/RenderTexture.h"

#include "engine/platform/Window.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace zz {

// Makes no GL call, so a target can be constructed before a context exists. Sizes below 1 become
// 1, and a negative sample count becomes 0, which means a plain texture.
RenderTexture::RenderTexture(int width, int height, bool depth, int samples)
    : _width(std::max(width, 1)), _height(std::max(height, 1)), _depth(depth), _samples(std::max(samples, 0)) {}

RenderTexture::~RenderTexture() {
    // GL names die with their context. Under another serial the same numbers may belong to other
    // objects, so they must not be deleted then.
    if (_serial == 0 || _serial != Window::liveContextSerial()) return;
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_color) glDeleteTextures(1, &_color);
    if (_colorBuffer) glDeleteRenderbuffers(1, &_colorBuffer);
    if (_depthBuffer) glDeleteRenderbuffers(1, &_depthBuffer);
}

void RenderTexture::create() const {
    int serial = Window::liveContextSerial();
    if (_fbo && _serial == serial) return;
    _fbo = _color = _colorBuffer = _depthBuffer = 0;
    _serial = serial;
    // Without a context the names stay 0, and the next call tries again.
    if (serial == 0) return;
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    // Only one of the two colour objects is made, so glTexture() returns 0 for a multisampled
    // target.
    if (_samples > 0) {
        glGenRenderbuffers(1, &_colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_RGBA8, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
    } else {
        glGenTextures(1, &_color);
        glBindTexture(GL_TEXTURE_2D, _color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
    }
    if (_depth) {
        glGenRenderbuffers(1, &_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        // Depth must have the same sample count as colour, or the framebuffer is incomplete.
        if (_samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH24_STENCIL8, _width, _height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    }
}

unsigned int RenderTexture::glTexture() const {
    create();
    return _color;
}

unsigned int RenderTexture::framebuffer() const {
    create();
    return _fbo;
}

void RenderTexture::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer());
    glViewport(0, 0, _width, _height);
}

void RenderTexture::resolveInto(const RenderTexture& other) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other.framebuffer());
    // A multisample resolve must keep the size; scaling copies need a plain source.
    GLenum filter = (_width == other._width && _height == other._height) ? GL_NEAREST : GL_LINEAR;
    // Only colour is copied, never depth. Equal sizes take GL_NEAREST, while 1920x1080 into
    // 960x540 takes GL_LINEAR.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, other._width, other._height, GL_COLOR_BUFFER_BIT, filter);
    glBindFramebuffer(GL_FRAMEBUFFER, other.framebuffer());
}

}  // namespace zz
