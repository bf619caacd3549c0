#pragma once
#include <string>

namespace zz {

// What the current GL context can do, read once after the context is made. The renderer
// keys its decisions on this rather than on the API it asked for.
struct GpuDevice {
    bool gles = false;
    int glVersion = 0;  // 33, 45, 30 ...
    int maxSamples = 0;
    float maxAnisotropy = 0.0f;  // 0 when the extension is missing
    int contextSerial = 0;
    std::string vendor, renderer, version;

    // Reads the current context's capabilities (call with a context current).
    static GpuDevice query(int contextSerial);
    // The line that starts every shader for this context.
    std::string glslHeader() const;
};

// Throws away queued GL errors and returns the first one (0 when none) for checks in tests.
unsigned int takeGlError();

}  // namespace zz
