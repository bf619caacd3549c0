/*
 * Holds a picture as RGBA bytes and uploads it to OpenGL when a GPU texture is first asked for.
 * The alive flag and the generation counter are shared by all sprites: a texture name counts only
 * while its generation equals the current one, so after a context change a sprite uploads again
 * from the pixels it kept.
 */
#include "engine/ui/Sprite.h"
#include "engine/core/PictureFile.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>

namespace zz {

Sprite::Sprite(int width, int height, std::vector<uint8_t> rgba)
    : _width(std::max(1, width)), _height(std::max(1, height)), _rgba(std::move(rgba)) {
    // Makes the buffer exactly width * height * 4 bytes, which glTexImage2D will read: short input
    // is padded with 255 (opaque white), longer input is cut.
    _rgba.resize(static_cast<size_t>(_width) * _height * 4, 255);
}

namespace {
bool gGpuAlive = false;
uint32_t gGeneration = 1;
}  // namespace

void Sprite::setGpuAlive(bool alive) { gGpuAlive = alive; }
void Sprite::gpuContextChanged() { ++gGeneration; }

Sprite::~Sprite() {
    // A texture of a context that is gone went with that context.
    if (_glName && gGpuAlive && _glGeneration == gGeneration) glDeleteTextures(1, &_glName);
}

std::shared_ptr<Sprite> Sprite::solid(const Color& c, int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
    // Clamping comes before the cast, which could not hold a value outside 0..255; 0.5 becomes
    // 127.5 and rounds to 128.
    const uint8_t rgba[4] = {static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255)),
                             static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255)),
                             static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255)),
                             static_cast<uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255))};
    for (size_t i = 0; i < px.size(); ++i) px[i] = rgba[i % 4];
    return std::make_shared<Sprite>(size, size, std::move(px));
}

std::shared_ptr<Sprite> Sprite::fromAssetName(const std::string& name, std::string& error) {
    if (name.rfind("solid:", 0) == 0) {
        float v[4] = {1, 1, 1, 1};
        // Alpha is optional: three numbers read leave it at 1, so "solid:1:0:0" is opaque red.
        if (std::sscanf(name.c_str() + 6, "%f:%f:%f:%f", &v[0], &v[1], &v[2], &v[3]) < 3) {
            error = name + ": expected \"solid:R:G:B\" or \"solid:R:G:B:A\"";
            return nullptr;
        }
        return solid(Color(v[0], v[1], v[2], v[3]));
    }
    std::string path;
    PictureFile picture;
    if (!Assets::resolve(name, path, error) || !PictureFile::read(path, false, picture, error)) return nullptr;
    return std::make_shared<Sprite>(picture.width, picture.height, std::move(picture.rgba));
}

TextureRef Sprite::texture(bool gpu) const {
    gpu = gpu && gGpuAlive;
    // The old name belongs to an earlier context and may mean another texture in this one, so it
    // is forgotten, not deleted.
    if (gpu && _glGeneration != gGeneration) _glName = 0;
    if (gpu && !_glName) {
        _glGeneration = gGeneration;
        GLint previous = 0;
        // The caller's 2D binding is put back after the upload, so drawing in progress keeps its
        // texture.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &_glName);
        glBindTexture(GL_TEXTURE_2D, _glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, _rgba.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return TextureRef{gpu ? _glName : 0u, _width, _height};
}

}  // namespace zz
