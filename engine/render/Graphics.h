#pragma once
#include "engine/render/FrameStats.h"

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

// Counters and CPU times of the last rendered frame (all zero in headless runs, which draw
// nothing). Valid at any time, not only inside image effects.
const FrameStats& frameStats();
// Called by the renderer at the end of each frame.
void publishFrameStats(const FrameStats& stats);

}  // namespace Graphics
}  // namespace zz
