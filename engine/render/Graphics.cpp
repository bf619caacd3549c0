/*
 * Forwards the drawing calls of image effects to the active renderer and keeps a copy of the last
 * published frame counters. Without an active renderer, blits and releases do nothing.
 */
#include "engine/render/Graphics.h"

#include "engine/render/FrameRenderer.h"

#include <ctime>

namespace zz {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 2 s and 500000 ns give 2000.5 ms.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace zz

namespace zz::Graphics {

void blit(Texture& source, RenderTexture& destination, const Material* material, int pass) {
    if (FrameRenderer* r = FrameRenderer::active()) r->blit(source, destination, material, pass);
}

RenderTexture* getTemporary(int width, int height) {
    FrameRenderer* r = FrameRenderer::active();
    // Null when no renderer is active, so callers have to check the result.
    return r ? r->getTemporary(width, height) : nullptr;
}

void releaseTemporary(RenderTexture* texture) {
    if (FrameRenderer* r = FrameRenderer::active()) r->releaseTemporary(texture);
}

namespace {
FrameStats g_lastFrame;
}

const FrameStats& frameStats() { return g_lastFrame; }

void publishFrameStats(const FrameStats& stats) { g_lastFrame = stats; }

}  // namespace zz::Graphics
