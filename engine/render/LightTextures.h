#pragma once
#include "engine/render/ViewLights.h"

namespace zz {

// The GPU side of a view's lights: the light table as a uniform block, the clusters and their
// index list as integer textures the lit shaders fetch from, and the depth atlas of the spot and point shadows.
// Made with a current context and used only with it.
class LightTextures {
public:
    LightTextures();
    ~LightTextures();
    LightTextures(const LightTextures&) = delete;
    LightTextures& operator=(const LightTextures&) = delete;

    void upload(const ViewLightTable& table);
    // Binds the table, clusters, atlas and cookies to their fixed units (`fallback` fills
    // cookie units that have no picture).
    void bind(const ViewLightTable& table, unsigned fallback) const;

    unsigned atlas() const { return _atlas; }
    unsigned atlasFramebuffer() const { return _atlasFbo; }

private:
    unsigned _lightBlock = 0, _clusters = 0, _indices = 0, _atlas = 0, _atlasFbo = 0;
    int _indexRows = 0;
    int _serial = 0;
};

}  // namespace zz
