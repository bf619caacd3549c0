#pragma once
#include "engine/render/Texture.h"

namespace zz {

// An off-screen image the cameras and image effects draw into. With samples > 0 it is a
// multisampled target that can only be resolved into a plain one, not sampled.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, bool depth = true, int samples = 0);
    ~RenderTexture() override;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const override { return _width; }
    int height() const override { return _height; }
    int samples() const { return _samples; }
    bool hasDepth() const { return _depth; }
    unsigned int glTexture() const override;
    unsigned int framebuffer() const;

    // Makes this the draw target with a viewport over all of it.
    void bind() const;
    // Copies (and for multisampled targets resolves) the colour into another target of any size.
    void resolveInto(const RenderTexture& other) const;

private:
    void create() const;
    int _width, _height;
    bool _depth;
    int _samples;
    mutable unsigned _fbo = 0, _color = 0, _colorBuffer = 0, _depthBuffer = 0;
    mutable int _serial = 0;
};

}  // namespace zz
