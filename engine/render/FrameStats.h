#pragma once

namespace zz {

// What the renderer did in the last frame, for the profiler, tests and benchmarks. Counts add
// up over every camera of the frame.
struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;       // GL draw calls of the cameras' views (an instanced draw counts once)
    int instancedDraws = 0;  // of those, draws that carried more than one object
    int instances = 0;       // objects drawn by the instanced draws
    int objectsDrawn = 0;    // objects (mesh + material) that reached the screen
    int culledFrustum = 0;   // objects outside a camera's view
    int culledRoom = 0;      // objects in a room no portal chain leads to
    int roomsVisible = 0;    // rooms reached from the camera's room (0 outside every room)
    int lightsInView = 0;    // lights whose reach touches a camera's view
    int lightsCulled = 0;    // enabled lights left out because their reach is out of view
    int shadowedLights = 0;  // spot and point lights that got a shadow map this frame
    int shadowMaps = 0;      // shadow views rendered (spot 1, point 6, cascades 1 each)
    int shadowDrawCalls = 0;
    int shadowCastersCulled = 0;  // casters outside a shadow view
    int effectPasses = 0;
    // Main-thread CPU time of the render phase (our code and the GL driver's calls on this
    // thread; the GPU, or llvmpipe's rasteriser threads, not included), and of the part that
    // is only ours: gathering, culling, light assignment and sorting.
    double cpuMs = 0.0;
    double cpuPrepareMs = 0.0;
};

// CPU time this thread has used, in milliseconds (the clock the CPU figures above are read on).
double threadCpuMs();

}  // namespace zz
