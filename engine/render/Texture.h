#pragma once
#include "engine/core/Asset.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zz {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp };

// Anything a material can sample: a picture or the colour of a render target.
class Texture : public Asset {
public:
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Makes sure the GPU copy is current and returns its GL name (0 without a context).
    virtual unsigned int glTexture() const = 0;

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }

protected:
    std::string _name;
};

// An RGBA picture kept on the CPU, uploaded when changed. Pixel blocks can be read and
// written (the blood decals stamp into a copy of a grey texture) and then applied.
class Texture2D : public Texture {
public:
    Texture2D(int width, int height, bool mipmaps = true);
    ~Texture2D() override;

    int width() const override { return _width; }
    int height() const override { return _height; }
    unsigned int glTexture() const override;

    // A new texture with the same pixels and settings (its own GPU copy).
    std::shared_ptr<Texture2D> copy() const;

    Color getPixel(int x, int y) const;
    void setPixel(int x, int y, const Color& c);
    // Block access, row by row from the bottom-left. Parts of a block outside the texture are
    // skipped on write and read back as clear on read.
    std::vector<Color> getPixels(int x, int y, int blockWidth, int blockHeight) const;
    void setPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
    const std::vector<uint8_t>& rgba() const { return _rgba; }
    void setRgba(std::vector<uint8_t> rgba);
    // Sends changed pixels to the GPU copy at its next use.
    void apply() { ++_version; }

    FilterMode filterMode() const { return _filter; }
    void setFilterMode(FilterMode f) { _filter = f; ++_version; }
    WrapMode wrapMode() const { return _wrap; }
    void setWrapMode(WrapMode w) { _wrap = w; ++_version; }
    // Per-texture anisotropy (1 = off), used when anisotropic filtering is "per texture".
    int anisoLevel() const { return _anisoLevel; }
    void setAnisoLevel(int level) { _anisoLevel = level < 0 ? 0 : level; ++_version; }
    bool mipmaps() const { return _mipmaps; }
    int mipCount() const;

    // Solid colour, used as the default white / grey / normal-map textures.
    static std::shared_ptr<Texture2D> solid(const Color& c, int size = 4);
    static std::shared_ptr<Texture2D> white();
    static std::shared_ptr<Texture2D> flatNormal();

private:
    int _width, _height;
    bool _mipmaps;
    std::vector<uint8_t> _rgba;
    FilterMode _filter = FilterMode::Bilinear;
    WrapMode _wrap = WrapMode::Repeat;
    int _anisoLevel = 1;
    uint64_t _version = 1;
    struct Gpu {
        unsigned id = 0;
        int serial = 0;
        uint64_t version = 0;
        uint64_t qualityVersion = 0;
    };
    mutable Gpu _gpu;
};

}  // namespace zz
