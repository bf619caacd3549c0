/*
 * Keeps the GPU copies of a view's light table, along with the depth atlas for its shadows. The
 * constructor makes the objects, upload fills the light block, clusters and index list, and bind
 * attaches them with the atlas and cookies for drawing. Call upload before bind with the same
 * table, since bind takes only the cookies from its argument and the rest from the last upload.
 * Atlas depths are drawn through its framebuffer, not uploaded.
 */
#include "engine/render/LightTextures.h"

#include "engine/platform/Window.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace zz {
namespace {

unsigned makeTexture() {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Fetched texel by texel: float and integer textures must not be filtered on OpenGL ES.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Offsets added to kFirstEngineTextureUnit. UnitCookie0 must stay last: cookie i takes UnitCookie0
// + i, so a unit placed after it would collide with the second cookie.
enum Unit { UnitShadowMap, UnitAtlas, UnitClusters, UnitClusterLights, UnitCookie0 };

void bindAt(int unit, unsigned texture) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(kFirstEngineTextureUnit + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

LightTextures::LightTextures() : _serial(Window::liveContextSerial()) {
    glActiveTexture(GL_TEXTURE0);
    glGenBuffers(1, &_lightBlock);
    glBindBuffer(GL_UNIFORM_BUFFER, _lightBlock);
    // The size is fixed here and upload only overwrites part of it, so a table's block must never
    // exceed kLightBlockVectors entries.
    glBufferData(GL_UNIFORM_BUFFER, kLightBlockVectors * static_cast<GLsizeiptr>(sizeof(Vector4)), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    _clusters = makeTexture();
    // One texel of two unsigned integers per cluster, with each row holding one of the kClusterZ
    // slices.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32UI, kClusterX * kClusterY, kClusterZ, 0, GL_RG_INTEGER, GL_UNSIGNED_INT,
                 nullptr);
    // Gets no storage yet: _indexRows starts at 0 and upload needs at least one row, so the first
    // upload allocates it.
    _indices = makeTexture();

    glGenTextures(1, &_atlas);
    glBindTexture(GL_TEXTURE_2D, _atlas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowAtlasSize, kShadowAtlasSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the result of a depth comparison instead of the depth: with LEQUAL, 1 where
    // the reference is not greater than the stored value.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_atlasFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _atlasFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _atlas, 0);
    // Only depth is attached. Without colour buffers switched off, some desktop GL versions count
    // the framebuffer as incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

LightTextures::~LightTextures() {
    // GL names belong to the context that made them; in a later context the same numbers could
    // name other objects, so nothing is deleted then.
    if (_serial != Window::liveContextSerial()) return;
    unsigned textures[] = {_clusters, _indices, _atlas};
    glDeleteTextures(3, textures);
    glDeleteBuffers(1, &_lightBlock);
    glDeleteFramebuffers(1, &_atlasFbo);
}

void LightTextures::upload(const ViewLightTable& t) {
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindBuffer(GL_UNIFORM_BUFFER, _lightBlock);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(t.block.size() * sizeof(Vector4)), t.block.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, _clusters);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kClusterX * kClusterY, kClusterZ, GL_RG_INTEGER, GL_UNSIGNED_INT,
                    t.clusters.data());
    // Rounds up to whole rows: kClusterIndexWidth + 1 indices need 2 rows, and an empty list still
    // gets 1.
    int rows = std::max(1, static_cast<int>((t.indices.size() + kClusterIndexWidth - 1) / kClusterIndexWidth));
    // GL reads full rows from memory, so the last one is filled up with zeros to avoid reading
    // past the end of the list.
    std::vector<uint32_t> padded(static_cast<size_t>(rows) * kClusterIndexWidth, 0u);
    std::copy(t.indices.begin(), t.indices.end(), padded.begin());
    glBindTexture(GL_TEXTURE_2D, _indices);
    // The texture only grows. A shorter list overwrites the first rows and leaves old indices in
    // the rows after them.
    if (rows > _indexRows) {
        _indexRows = rows;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32UI, kClusterIndexWidth, rows, 0, GL_RED_INTEGER, GL_UNSIGNED_INT,
                     padded.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kClusterIndexWidth, rows, GL_RED_INTEGER, GL_UNSIGNED_INT,
                        padded.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void LightTextures::bind(const ViewLightTable& t, unsigned fallback) const {
    bindAt(UnitAtlas, _atlas);
    glBindBufferBase(GL_UNIFORM_BUFFER, kLightBlockBinding, _lightBlock);
    bindAt(UnitClusters, _clusters);
    bindAt(UnitClusterLights, _indices);
    for (int i = 0; i < kMaxCookies; ++i) {
        // glTexture() may upload: it does so on the unit made active here.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(kFirstEngineTextureUnit + UnitCookie0 + i));
        // Cookies beyond kMaxCookies are not bound, and the entries that are used must not be
        // null.
        unsigned id = i < static_cast<int>(t.cookies.size()) ? t.cookies[static_cast<size_t>(i)]->glTexture() : fallback;
        glBindTexture(GL_TEXTURE_2D, id);
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace zz
