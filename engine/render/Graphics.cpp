#include "engine/render/Graphics.h"

#include "engine/render/FrameRenderer.h"

namespace zz::Graphics {

void blit(Texture& source, RenderTexture& destination, const Material* material, int pass) {
    if (FrameRenderer* r = FrameRenderer::active()) r->blit(source, destination, material, pass);
}

RenderTexture* getTemporary(int width, int height) {
    FrameRenderer* r = FrameRenderer::active();
    return r ? r->getTemporary(width, height) : nullptr;
}

void releaseTemporary(RenderTexture* texture) {
    if (FrameRenderer* r = FrameRenderer::active()) r->releaseTemporary(texture);
}

}  // namespace zz::Graphics
