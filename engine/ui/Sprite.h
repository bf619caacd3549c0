#pragma once
#include "engine/core/Asset.h"
#include "engine/ui/UiTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zz {

// A picture for UI images: RGBA pixels in memory, put on the GPU the first time it is
// drawn with one. Loaded from PNG or JPEG files under content/, or made in code.
class Sprite : public Asset {
public:
    Sprite(int width, int height, std::vector<uint8_t> rgba);
    ~Sprite() override;

    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<uint8_t>& pixels() const { return _rgba; }

    static std::shared_ptr<Sprite> solid(const Color& color, int size = 4);
    // Names are content files ("ui/heart.png") or "solid:R:G:B:A" with channels in 0..1.
    static std::shared_ptr<Sprite> fromAssetName(const std::string& name, std::string& error);

    // The GPU texture, uploaded on first use; 0 without a live GL context.
    TextureRef texture(bool gpu) const;
    // Set by the UI system while its GL context lives; a new context means new uploads.
    static void setGpuAlive(bool alive);
    static void gpuContextChanged();

private:
    int _width, _height;
    std::vector<uint8_t> _rgba;
    mutable uint32_t _glName = 0;
    mutable uint32_t _glGeneration = 0;  // the context generation _glName belongs to
};

}  // namespace zz
