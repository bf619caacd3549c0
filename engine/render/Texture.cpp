/*
 * Keeps RGBA pixels in memory and mirrors them into a GL texture on demand. Writes touch only the
 * CPU array; _version counts changes, and glTexture() compares it with the version last uploaded
 * to decide whether to send the pixels again. Code that uses setPixel() or setPixels() has to call
 * apply() afterwards, while setRgba() bumps the count itself. The GL name belongs to one context,
 * told apart by its serial.
 */
#include "engine/render/Texture.h"

#include "engine/platform/Window.h"
#include "engine/render/GpuDevice.h"
#include "engine/render/QualitySettings.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace zz {
namespace {

uint8_t toByte(float v) {
    // Clamping first keeps the cast in range; the added 0.5 rounds to nearest, so 0.5 becomes 128.
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

// A size below 1 is raised to 1, and the picture starts opaque white. The buffer size reads the
// raised _width and _height, which works because they are declared before _rgba.
Texture2D::Texture2D(int width, int height, bool mipmaps)
    : _width(std::max(width, 1)), _height(std::max(height, 1)), _mipmaps(mipmaps),
      _rgba(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 255) {}

Texture2D::~Texture2D() {
    if (_gpu.id && _gpu.serial == Window::liveContextSerial()) glDeleteTextures(1, &_gpu.id);
}

std::shared_ptr<Texture2D> Texture2D::copy() const {
    auto t = std::make_shared<Texture2D>(_width, _height, _mipmaps);
    // _gpu is not copied: two owners of one GL name would both delete it.
    t->_rgba = _rgba;
    t->_filter = _filter;
    t->_wrap = _wrap;
    t->_anisoLevel = _anisoLevel;
    t->_name = _name;
    return t;
}

Color Texture2D::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color::clear();
    const uint8_t* p = &_rgba[(static_cast<size_t>(y) * _width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::setPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = &_rgba[(static_cast<size_t>(y) * _width + x) * 4];
    p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
}

std::vector<Color> Texture2D::getPixels(int x, int y, int w, int h) const {
    std::vector<Color> out;
    if (w <= 0 || h <= 0) return out;
    out.reserve(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.push_back(getPixel(x + i, y + j));
    return out;
}

void Texture2D::setPixels(int x, int y, int w, int h, const std::vector<Color>& colors) {
    // A list too short for the block is refused whole, so nothing is half written.
    if (w <= 0 || h <= 0 || colors.size() < static_cast<size_t>(w) * h) return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) setPixel(x + i, y + j, colors[static_cast<size_t>(j) * w + i]);
}

void Texture2D::setRgba(std::vector<uint8_t> rgba) {
    if (rgba.size() != _rgba.size()) return;
    _rgba = std::move(rgba);
    ++_version;
}

int Texture2D::mipCount() const {
    if (!_mipmaps) return 1;
    // The longer side counts: 256 x 64 gives 1 + 8 = 9 levels.
    return 1 + static_cast<int>(std::floor(std::log2(static_cast<float>(std::max(_width, _height)))));
}

unsigned int Texture2D::glTexture() const {
    int serial = Window::liveContextSerial();
    if (serial == 0) return 0;
    // A name from an earlier context means nothing here, so it is dropped without deleting;
    // version 0 then forces a full upload.
    if (_gpu.serial != serial) _gpu = {};
    const QualitySettings& q = QualitySettings::current();
    if (_gpu.id && _gpu.version == _version && _gpu.qualityVersion == q.version()) return _gpu.id;
    if (!_gpu.id) {
        glGenTextures(1, &_gpu.id);
        _gpu.serial = serial;
    }
    glBindTexture(GL_TEXTURE_2D, _gpu.id);
    // A quality change alone skips the upload and only sets the parameters below again.
    if (_gpu.version != _version) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, _rgba.data());
        if (_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    }
    GLint wrap = _wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint mag = _filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (_mipmaps) {
        min = _filter == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : _filter == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                : GL_LINEAR_MIPMAP_LINEAR;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    // The texture limit drops the finest mip levels: half or a quarter of the resolution.
    int levels = mipCount();
    // Capped at the last level: a 4 x 4 picture has 3 levels, so a limit of 5 gives base 2.
    int base = _mipmaps ? std::min(q.masterTextureLimit(), levels - 1) : 0;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    float maxAniso = q.deviceMaxAnisotropy();
    if (maxAniso > 0.0f) {
        float aniso = q.anisotropyFor(_anisoLevel);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::clamp(aniso, 1.0f, maxAniso));
    }
    _gpu.version = _version;
    _gpu.qualityVersion = q.version();
    return _gpu.id;
}

std::shared_ptr<Texture2D> Texture2D::solid(const Color& c, int size) {
    auto t = std::make_shared<Texture2D>(size, size, false);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->setPixel(x, y, c);
    t->apply();
    return t;
}

std::shared_ptr<Texture2D> Texture2D::white() {
    // One shared object for all callers, so a write to it shows wherever it is used.
    static auto t = solid(Color::white());
    return t;
}

std::shared_ptr<Texture2D> Texture2D::flatNormal() {
    static auto t = solid(Color(0.5f, 0.5f, 1.0f, 1.0f));
    return t;
}

}  // namespace zz
