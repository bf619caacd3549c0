#pragma once
#include <memory>

namespace zz {

class Material;
class RenderTexture;
class Texture;

// Drawing calls for image effects; valid while a camera's effects run (inside onRenderImage).
// Outside of rendering (headless runs) they do nothing.
namespace Graphics {

// Draws `source` into `destination` through `material` (its "_MainTex" is the source), or
// copies it unchanged when the material is null.
void blit(Texture& source, RenderTexture& destination, const Material* material = nullptr, int pass = 0);
// A render target of the given size from a pool; give it back with releaseTemporary.
RenderTexture* getTemporary(int width, int height);
void releaseTemporary(RenderTexture* texture);

}  // namespace Graphics
}  // namespace zz
