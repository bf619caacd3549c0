/*
 * Reads the current context's limits and identity into a plain value, picks the shader preamble
 * from it, and drains the GL error queue.
 */
#include "engine/render/GpuDevice.h"

#include <epoxy/gl.h>

namespace zz {

GpuDevice GpuDevice::query(int contextSerial) {
    GpuDevice d;
    d.contextSerial = contextSerial;
    d.gles = !epoxy_is_desktop_gl();
    d.glVersion = epoxy_gl_version();
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        // glGetString gives null on an error, and a std::string must not be built from null.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    d.vendor = str(GL_VENDOR);
    d.renderer = str(GL_RENDERER);
    d.version = str(GL_VERSION);
    glGetIntegerv(GL_MAX_SAMPLES, &d.maxSamples);
    // Without the extension this query is an invalid enum, so maxAnisotropy then keeps its 0.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &d.maxAnisotropy);
    }
    takeGlError();
    return d;
}

std::string GpuDevice::glslHeader() const {
    if (gles)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
               "precision highp sampler2DArrayShadow;\nprecision highp sampler2DShadow;\nprecision highp usampler2D;\n";
    return "#version 330 core\n";
}

unsigned int takeGlError() {
    GLenum first = glGetError();
    // GL may hold several error flags and each call clears one, so this runs until none is left.
    for (GLenum e = first; e != GL_NO_ERROR; e = glGetError()) {
    }
    return first;
}

}  // namespace zz
