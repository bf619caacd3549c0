/*
 * Draws a frame with OpenGL: beginFrame clears a frame-sized target, renderView draws one camera's
 * view into it, drawPicture lays images on top and endFrame copies the result to the window.
 * Within a view the lights are chosen and their shadow maps drawn first, then come the sorted
 * items, the particles, the multisample resolve and the image effects. The light table, shadow
 * state, instance list and view uniforms are members that each view refills, so views have to be
 * drawn one after another.
 */
#include "engine/render/FrameRenderer.h"

#include "engine/platform/Window.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/LightTextures.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RoomVisibility.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace zz {
namespace {

// Set only while renderView runs a camera's image effects, so that an effect step can reach its
// renderer through active(); at other times it is null.
FrameRenderer* g_active = nullptr;
constexpr int kShadowMapSize = 1024;

Vector4 toVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

struct PixelRect {
    int x, y, w, h;
};

// Rounds the two edges and not the size, so that neighbouring views share a pixel edge: on a
// target 101 pixels wide, two halves get columns 0 to 50 and 51 to 100, with no gap or overlap. A
// rectangle wholly outside the target comes out with no width or no height.
PixelRect pixelRect(const ViewportRect& r, int width, int height) {
    float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    int px = static_cast<int>(std::lround(x0 * static_cast<float>(width)));
    int py = static_cast<int>(std::lround(y0 * static_cast<float>(height)));
    int pw = static_cast<int>(std::lround(x1 * static_cast<float>(width))) - px;
    int ph = static_cast<int>(std::lround(y1 * static_cast<float>(height))) - py;
    return {px, py, std::max(pw, 0), std::max(ph, 0)};
}

}  // namespace

// The six planes of a view-projection, for throwing away what a camera cannot see.
struct Frustum {
    // xyz is a normal pointing into the view and w the offset: a point is inside when dot(n, p) +
    // w is not negative. The normals are not unit length, which sees() allows because both sides
    // of its test scale alike.
    Vector4 planes[6];
    explicit Frustum(const Matrix4& m) {
        // After the transpose t[i] is row i of the matrix. Clip space holds -w <= x <= w, so row 3
        // plus row 0 gives the left plane and row 3 minus row 0 the right one; rows 1 and 2 give
        // bottom, top, near and far in the same way.
        Matrix4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
    }
    // reach is how far the box extends along the plane's normal, so a box is rejected only when
    // its innermost corner is outside: with normal (1, 0, 0), an x extent of 2 and a centre 3
    // units outside, -3 < -2 drops it. A box off a corner of the frustum may pass all six tests
    // unseen, which costs a draw but never loses an object.
    bool sees(const Bounds& b) const {
        for (const Vector4& p : planes) {
            Vector3 n(p);
            float reach = std::abs(n.x) * b.extents.x + std::abs(n.y) * b.extents.y + std::abs(n.z) * b.extents.z;
            if (glm::dot(n, b.center) + p.w < -reach) return false;
        }
        return true;
    }
};

namespace {

// Builds the preprocessor lines that choose a shader variant. A skinned material with the keyword
// _ALPHATEST_ON gives ZZ_SKINNED first and then the keyword, each defined as 1; drawItems adds the
// view's own defines after these.
std::string definesFor(const Material& material, bool skinned, bool instanced = false) {
    std::string d;
    if (skinned) d += "#define ZZ_SKINNED 1\n";
    if (instanced) d += "#define ZZ_INSTANCED 1\n";
    for (const auto& k : material.keywords()) d += "#define " + k + " 1\n";
    return d;
}

// An item's own box is already in world space, while the mesh's box is in model space and has to
// be moved by the item's matrix.
Bounds boundsOf(const DrawItem& item) {
    return item.hasBounds ? item.bounds : transformBounds(item.mesh->bounds(), item.model);
}

bool isSkinned(const DrawItem& item) { return item.bones && item.boneCount > 0; }

// The depth-only state both shadow passes draw their casters with: both faces (walls and floors
// are often single planes seen from behind by the light) and a slope bias against acne.
void beginCasterDepthState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
}

}  // namespace

// The world looks along +z but OpenGL's view space looks along -z, so z is negated after the
// inverse: a point 5 units ahead of the camera ends up at z = -5, where glm's projections expect
// it.
Matrix4 viewMatrix(const ViewSettings& view) {
    return glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(view.cameraToWorld);
}

// orthographicSize is half the view's height, as in Camera's conversions. The field of view stays
// short of 180 degrees, where the tangent has no finite value.
Matrix4 projectionMatrix(const ViewSettings& view, float aspect) {
    if (view.orthographic) {
        float h = view.orthographicSize;
        return glm::ortho(-h * aspect, h * aspect, -h, h, view.nearClip, view.farClip);
    }
    return glm::perspective(glm::radians(std::clamp(view.fieldOfView, 0.01f, 179.0f)), aspect, view.nearClip,
                            view.farClip);
}

// The cascaded maps of one directional light, one texture layer per cascade, redrawn for each view
// that needs them. The GL objects are made on first use and kept; cascades is 0 when the current
// view has no such maps.
struct FrameRenderer::ShadowState {
    unsigned texture = 0, fbo = 0;
    int cascades = 0;
    Matrix4 matrices[kMaxCascades];
    // Where each cascade ends, as a distance along the view axis, one per component, so
    // kMaxCascades cannot go above 4 without changing this type.
    Vector4 splits{0.0f};
    // An index into the lights chosen for the view, not into the scene's full list.
    int lightIndex = -1;
    float strength = 1.0f;
};

FrameRenderer::FrameRenderer() : _shadow(std::make_unique<ShadowState>()) {
    // A GL context has to be current from here on. The destructor compares the serial kept in
    // _device with the live one.
    _device = GpuDevice::query(Window::liveContextSerial());
    QualitySettings::current().setDeviceMaxAnisotropy(_device.maxAnisotropy);
    // Full-screen draws feed no vertex attributes, but core profile OpenGL refuses to draw without
    // a vertex array bound, so they bind this empty one.
    glGenVertexArrays(1, &_screenVao);
    _particleMesh = std::make_unique<Mesh>("particles");
    _white = Texture2D::white();
    _black = Texture2D::solid(Color::black());
    _grey = Texture2D::solid(Color(0.5f, 0.5f, 0.5f, 1.0f));
    _bump = Texture2D::flatNormal();
    _clear = Texture2D::solid(Color::clear());
    _blitMaterial = std::make_unique<Material>(Shader::find("Hidden/Blit"), "blit");
    _lightTextures = std::make_unique<LightTextures>();
}

FrameRenderer::~FrameRenderer() {
    if (g_active == this) g_active = nullptr;
    // Once the context has been replaced, these names may belong to other objects in the new one,
    // so they are deleted only while their own context is live.
    if (Window::liveContextSerial() == _device.contextSerial) {
        glDeleteVertexArrays(1, &_screenVao);
        if (_shadow->texture) glDeleteTextures(1, &_shadow->texture);
        if (_shadow->fbo) glDeleteFramebuffers(1, &_shadow->fbo);
    }
}

FrameRenderer* FrameRenderer::active() { return g_active; }

// Turns a default texture name from a shader property into a texture. An empty or unknown name
// gives white, which leaves a colour multiplied by it unchanged.
const Texture& FrameRenderer::fallbackTexture(const std::string& name) const {
    if (name == "black") return *_black;
    if (name == "grey" || name == "gray") return *_grey;
    if (name == "bump") return *_bump;
    if (name == "clear") return *_clear;
    return *_white;
}

void FrameRenderer::beginFrame(int width, int height, float time) {
    _width = std::max(width, 1);
    _height = std::max(height, 1);
    _time = time;
    _stats = {};
    // Atlas tiles are reused only within a frame: between frames the casters can move while the
    // lights' matrices stay equal, and the signature would not notice.
    _atlasSignature.clear();
    _atlasDrawn.clear();
    // Everything made at the old size goes too and is made again when needed. Clearing the pool
    // destroys its textures, so a pointer from getTemporary must not be kept across a change of
    // size.
    if (!_frame || _frame->width() != _width || _frame->height() != _height) {
        _frame = std::make_unique<RenderTexture>(_width, _height, true);
        _cameraImage.reset();
        _msaa.reset();
        _pool.clear();
    }
    _frame->bind();
    // glClear obeys the scissor rectangle and the depth mask, so either one left over from earlier
    // drawing would keep part of the old picture or depth.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws one camera into its part of the frame. A viewport that rounds to no pixels is counted in
// the stats but draws nothing, which also keeps aspect from dividing by zero.
void FrameRenderer::renderView(const ViewSettings& view, const std::vector<DrawItem>& items,
                          const std::vector<LightData>& lights, const Environment& env,
                          const std::vector<ParticleBatch>& particles, const std::vector<ImageEffectStep>& effects) {
    if (!_frame) return;
    ++_stats.cameras;
    PixelRect rect = pixelRect(view.viewport, _width, _height);
    if (rect.w == 0 || rect.h == 0) return;
    float aspect = static_cast<float>(rect.w) / static_cast<float>(rect.h);

    // Comes before the target is bound, because the shadow passes bind framebuffers and set
    // viewports of their own.
    prepareLights(view, aspect, items, lights);

    int samples = std::min(QualitySettings::current().antiAliasing(), _device.maxSamples);
    bool hasEffects = !effects.empty();
    if (samples > 0 && (!_msaa || _msaa->samples() != samples || _msaa->width() != _width ||
                        _msaa->height() != _height)) {
        _msaa = std::make_unique<RenderTexture>(_width, _height, true, samples);
    }
    if (hasEffects && !_cameraImage) _cameraImage = std::make_unique<RenderTexture>(_width, _height, true);
    // Multisampled views are drawn to _msaa and resolved further down. With effects alone the view
    // goes to _cameraImage, since an effect has to read it as a texture; with neither it goes
    // straight to the frame.
    RenderTexture* target = samples > 0 ? _msaa.get() : (hasEffects ? _cameraImage.get() : _frame.get());

    // A camera that keeps the colour draws over what is already in the frame.
    bool keepsColor = view.clearFlags == ClearFlags::Depth || view.clearFlags == ClearFlags::Nothing;
    // The other target still holds whatever was last drawn there, so the frame's picture is copied
    // in before anything is drawn over it.
    if (target != _frame.get() && keepsColor) blit(*_frame, *target);

    target->bind();
    glViewport(rect.x, rect.y, rect.w, rect.h);
    // glClear ignores the viewport. The scissor keeps it inside this camera's rectangle, so that
    // what earlier cameras drew elsewhere survives.
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x, rect.y, rect.w, rect.h);
    GLbitfield clearBits = 0;
    if (!keepsColor) {
        glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
        clearBits |= GL_COLOR_BUFFER_BIT;
    }
    if (view.clearFlags != ClearFlags::Nothing) clearBits |= GL_DEPTH_BUFFER_BIT;
    glDepthMask(GL_TRUE);
    if (clearBits) glClear(clearBits);
    glDisable(GL_SCISSOR_TEST);

    Matrix4 viewProj = projectionMatrix(view, aspect) * viewMatrix(view);
    // The columns of cameraToWorld are the camera's right, up and forward axes and then its
    // position.
    Vector3 cameraPos = Vector3(view.cameraToWorld[3]);
    Vector3 cameraForward = math::normalized(Vector3(view.cameraToWorld[2]));
    // Has to be set before drawItems, where setViewUniforms sends it to the programs.
    _viewUniforms.clusterViewport = Vector4(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                            static_cast<float>(rect.w), static_cast<float>(rect.h));
    drawItems(view, viewProj, cameraPos, cameraForward, items, env);
    drawParticles(view, viewProj, particles);

    // The last material's state is still on here; it is put back so that the effects do not
    // inherit its blending, culling or depth test.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    if (samples > 0) {
        // Copying from a multisampled framebuffer merges its samples. OpenGL wants the source and
        // destination rectangles to be the same size for this, so the view stays at its own place
        // in the target.
        RenderTexture* resolved = hasEffects ? _cameraImage.get() : _frame.get();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaa->framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved->framebuffer());
        glBlitFramebuffer(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, rect.x, rect.y, rect.x + rect.w,
                          rect.y + rect.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (!hasEffects) return;

    // The chain: camera image -> temporaries -> frame. A partial viewport ends in a temporary
    // whose viewport area is then copied, so the rest of the frame is left alone.
    bool fullView = rect.x == 0 && rect.y == 0 && rect.w == _width && rect.h == _height;
    // Restored afterwards instead of set to null, so that a renderView started from inside an
    // effect step gives the outer renderer back when it ends.
    FrameRenderer* previous = g_active;
    g_active = this;
    RenderTexture* source = _cameraImage.get();
    RenderTexture* heldTemp = nullptr;
    for (size_t i = 0; i < effects.size(); ++i) {
        bool last = i + 1 == effects.size();
        // With three effects on a full view the camera image goes to temporary A, A to B, and B to
        // the frame. A is released only after the second effect has read it; released sooner, it
        // could be handed out as the destination of the very step that reads it.
        RenderTexture* destination = (last && fullView) ? _frame.get() : getTemporary(_width, _height);
        effects[i](*source, *destination);
        ++_stats.effectPasses;
        if (heldTemp) releaseTemporary(heldTemp);
        heldTemp = destination == _frame.get() ? nullptr : destination;
        source = destination;
    }
    if (heldTemp) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, heldTemp->framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _frame->framebuffer());
        glBlitFramebuffer(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, rect.x, rect.y, rect.x + rect.w,
                          rect.y + rect.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        releaseTemporary(heldTemp);
    }
    g_active = previous;
}

// Draws the cascaded maps for the first directional light that has shadows. Each early return
// leaves cascades at 0, which the callers read as no cascades. Orthographic views get none,
// because the slices below are worked out from the field of view.
void FrameRenderer::renderShadows(const ViewSettings& view, float aspect, const std::vector<DrawItem>& items,
                             const std::vector<LightData>& lights) {
    ShadowState& s = *_shadow;
    s.cascades = 0;
    s.lightIndex = -1;
    for (size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].type == LightType::Directional && lights[i].shadows) {
            s.lightIndex = static_cast<int>(i);
            break;
        }
    }
    if (s.lightIndex < 0 || items.empty() || view.orthographic) return;
    const QualitySettings& q = QualitySettings::current();
    // No cascades means one map stretched over the whole shadow distance.
    int count = std::max(q.shadowCascades(), 1);
    float nearD = view.nearClip;
    float farD = std::min(q.shadowDistance(), view.farClip);
    if (farD <= nearD) return;

    // Made with room for kMaxCascades layers whatever the current setting, so a later change in
    // the number of cascades needs no new texture.
    if (!s.texture) {
        glGenTextures(1, &s.texture);
        glBindTexture(GL_TEXTURE_2D_ARRAY, s.texture);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, kMaxCascades, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // In comparison mode a lookup returns the outcome of a depth test, so linear filtering
        // softens the shadow's edge instead of mixing depths.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &s.fbo);
    }

    const LightData& light = lights[static_cast<size_t>(s.lightIndex)];
    Vector3 dir = math::normalized(light.direction);
    // A direction of no length would make the light's matrix meaningless, so such a light shines
    // straight down.
    if (glm::length(dir) < 0.5f) dir = Vector3(0, -1, 0);
    // lookAt breaks down when up is parallel to the view direction, so a nearly vertical light
    // uses z as its up axis.
    Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    float tanHalf = std::tan(glm::radians(view.fieldOfView) * 0.5f);

    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    // This framebuffer has depth only. Some OpenGL versions call it incomplete unless its draw and
    // read buffers are set to none.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    beginCasterDepthState();

    float previousSplit = nearD;
    for (int c = 0; c < count; ++c) {
        float t = static_cast<float>(c + 1) / static_cast<float>(count);
        // Equal steps are mixed with equal ratios, 60 percent towards the ratios, to keep the near
        // cascades short and sharp. With near 1, far 100 and 4 cascades the first ends at 0.4 *
        // 25.75 + 0.6 * 3.16, about 12.2; the last always ends at farD.
        float uniformSplit = nearD + (farD - nearD) * t;
        float logSplit = nearD * std::pow(farD / nearD, t);
        float split = glm::mix(uniformSplit, logSplit, 0.6f);
        // A sphere around the slice of the view frustum keeps the map steady while turning.
        Vector3 corners[8];
        int k = 0;
        for (float d : {previousSplit, split}) {
            // Half the height and width of the frustum at distance d. Camera space has +z forward,
            // so d goes in as z and cameraToWorld takes the corner to world space without the flip
            // viewMatrix makes.
            float hh = d * tanHalf, hw = hh * aspect;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f})
                    corners[k++] = Vector3(view.cameraToWorld * Vector4(sx * hw, sy * hh, d, 1.0f));
        }
        Vector3 centre(0.0f);
        for (const auto& p : corners) centre += p / 8.0f;
        float radius = 0.0f;
        for (const auto& p : corners) radius = std::max(radius, glm::length(p - centre));
        // Rounding up to the next sixteenth absorbs small floating-point changes as the camera
        // turns, so the map's scale does not flicker: 7.03 becomes 7.0625.
        radius = std::ceil(radius * 16.0f) / 16.0f;
        // The light's eye stands 50 units outside the sphere, so that casters between the light
        // and the slice still reach the map. The depth range of 2 * radius + 100 then ends 50
        // units beyond the far side.
        Matrix4 lightView = glm::lookAt(centre - dir * (radius + 50.0f), centre, up);
        Matrix4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.1f, 2.0f * radius + 100.0f);
        s.matrices[c] = lightProj * lightView;
        s.splits[c] = split;
        previousSplit = split;

        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, s.texture, 0, c);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(s.matrices[c], items);
        ++_stats.shadowMaps;
    }
    // Left on, the offset would also push back the surfaces drawn for the camera.
    glDisable(GL_POLYGON_OFFSET_FILL);
    s.cascades = count;
    s.strength = std::clamp(light.shadowStrength, 0.0f, 1.0f);
    GLenum back = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &back);
}

// The order is fixed: the view's lights are chosen, the cascades and atlas tiles drawn, and then
// the table is built, since it takes the shadow plan and the cascade light's index. The timed
// spans leave out the shadow passes because drawCasters adds its own preparation time to the same
// counter.
void FrameRenderer::prepareLights(const ViewSettings& view, float aspect, const std::vector<DrawItem>& items,
                                  const std::vector<LightData>& lights) {
    double t0 = threadCpuMs();
    selectViewLights(view, aspect, lights, _table);
    _stats.lightsInView += static_cast<int>(_table.lights.size());
    _stats.lightsCulled += _table.culled;
    _stats.cpuPrepareMs += threadCpuMs() - t0;

    renderShadows(view, aspect, items, _table.lights);
    // lightIndex can be set although no map was drawn, as in an orthographic view, so the number
    // of cascades decides.
    int cascadeRow = _shadow->cascades > 0 ? _shadow->lightIndex : -1;

    t0 = threadCpuMs();
    ShadowPlan plan = items.empty() ? ShadowPlan{} : planShadows(view, _table, QualitySettings::current().maxShadowedLights());
    _stats.cpuPrepareMs += threadCpuMs() - t0;
    renderAtlas(plan, items, Frustum(projectionMatrix(view, aspect) * viewMatrix(view)));

    t0 = threadCpuMs();
    buildLightTable(view, aspect, plan, cascadeRow, _table);
    _viewUniforms.clusterDepth = Vector4(_table.clusterNear, _table.clusterScale, 0.0f, 0.0f);
    _stats.cpuPrepareMs += threadCpuMs() - t0;
    _lightTextures->upload(_table);
}

// Draws the shadow tiles that this view can see and that no earlier view of the frame has drawn.
// The atlas holds one tile per entry of the plan, each with its own matrix and square of pixels.
void FrameRenderer::renderAtlas(const ShadowPlan& plan, const std::vector<DrawItem>& items, const Frustum& view) {
    _atlasInUse = !plan.tiles.empty();
    if (plan.tiles.empty()) return;
    _stats.shadowedLights += plan.shadowedLights;
    // A second camera of the frame (the weapon view) usually has the same lights in the same
    // tiles: the maps drawn for the first one still hold.
    std::vector<float> signature;
    // Each tile adds 19 floats: 16 for its matrix and 3 for its place and size.
    signature.reserve(plan.tiles.size() * 19);
    for (const ShadowTile& t : plan.tiles) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) signature.push_back(t.viewProj[c][r]);
        signature.insert(signature.end(), {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.size)});
    }
    // A different plan makes all tiles stale. With an equal one the flags stay, so a tile skipped
    // as unseen by the first camera is still marked undrawn and gets drawn if the second camera
    // sees it.
    if (signature != _atlasSignature) {
        _atlasSignature = std::move(signature);
        _atlasDrawn.assign(plan.tiles.size(), false);
    }
    bool started = false;
    for (size_t i = 0; i < plan.tiles.size(); ++i) {
        const ShadowTile& t = plan.tiles[i];
        // A face of a point light that looks away from the view lights nothing seen: its
        // tile is never read, so it is not drawn.
        if (_atlasDrawn[i] || !view.sees(t.reach)) continue;
        // The set-up waits for the first tile that needs drawing, so a view that reuses all its
        // tiles changes no GL state.
        if (!started) {
            started = true;
            glBindFramebuffer(GL_FRAMEBUFFER, _lightTextures->atlasFramebuffer());
            beginCasterDepthState();
            glEnable(GL_SCISSOR_TEST);
        }
        glViewport(t.x, t.y, t.size, t.size);
        // Without the scissor the clear would wipe the neighbouring tiles too, as it ignores the
        // viewport.
        glScissor(t.x, t.y, t.size, t.size);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(t.viewProj, items);
        _atlasDrawn[i] = true;
        ++_stats.shadowMaps;
    }
    if (started) {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

// Draws the depth of the casters one light matrix can see, for cascades and atlas tiles alike. The
// caller has already bound and cleared the map and set the viewport and depth state. Casters are
// sorted into plain (0), skinned (1) and cut-out (2); the plain ones are drawn in runs of one mesh
// and the rest one at a time.
void FrameRenderer::drawCasters(const Matrix4& viewProj, const std::vector<DrawItem>& items) {
    auto shader = Shader::find("Hidden/ShadowDepth");
    const ShaderProgram* plain = shader->program(0, "");
    const ShaderProgram* skinned = shader->program(0, "#define ZZ_SKINNED 1\n");
    const ShaderProgram* instanced = shader->program(0, "#define ZZ_INSTANCED 1\n");
    if (!plain || !skinned || !instanced) return;
    double t0 = threadCpuMs();
    Frustum view(viewProj);
    std::vector<const DrawItem*> casters;
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.castShadows || !item.material || !item.material->shader()) continue;
        if (item.material->renderQueue() >= Shader::Transparent) continue;
        if ((!isSkinned(item) || item.hasBounds) && !view.sees(boundsOf(item))) {
            ++_stats.shadowCastersCulled;
            continue;
        }
        casters.push_back(&item);
    }
    // Depth only: the mesh is all that differs, so every run of one mesh is one draw. Cut-out
    // surfaces (leaves, grilles) need their picture for the holes and go one by one, last.
    auto cutout = [](const DrawItem& d) { return d.material->isKeywordEnabled("_ALPHATEST_ON"); };
    auto group = [&](const DrawItem& d) { return cutout(d) ? 2 : (isSkinned(d) ? 1 : 0); };
    std::sort(casters.begin(), casters.end(), [&](const DrawItem* a, const DrawItem* b) {
        if (group(*a) != group(*b)) return group(*a) < group(*b);
        // Puts copies of a mesh side by side, which is what makes the runs below.
        return a->mesh->creationOrder() < b->mesh->creationOrder();
    });
    _instances.clear();
    // Plain casters go in by sorted order, so the instance counter below finds each run's first
    // matrix. Runs of one are counted although they are drawn without instancing: meshes A A B C C
    // start at 0, 2 and 3.
    for (const DrawItem* c : casters)
        if (group(*c) == 0) _instances.add(c->model);
    _stats.cpuPrepareMs += threadCpuMs() - t0;
    if (_instances.size() > 0) _instances.upload();

    const QualitySettings& q = QualitySettings::current();
    size_t i = 0;
    int instance = 0;
    while (i < casters.size() && group(*casters[i]) == 0) {
        size_t j = i + 1;
        while (j < casters.size() && group(*casters[j]) == 0 && casters[j]->mesh == casters[i]->mesh) ++j;
        int count = static_cast<int>(j - i);
        if (count > 1) {
            instanced->use();
            instanced->set(instanced->location("zz_ViewProj"), viewProj);
            _instances.draw(*casters[i]->mesh, instance, count);
        } else {
            plain->use();
            plain->set(plain->location("zz_ViewProj"), viewProj);
            plain->set(plain->location("zz_Model"), casters[i]->model);
            // Only depth is written, so the true normal matrix is not worked out.
            plain->set(plain->location("zz_NormalMatrix"), Matrix4(1.0f));
            drawMesh(*casters[i]->mesh);
        }
        ++_stats.shadowDrawCalls;
        instance += count;
        i = j;
    }
    for (; i < casters.size(); ++i) {
        const DrawItem& item = *casters[i];
        bool skin = isSkinned(item);
        const ShaderProgram* p = skin ? skinned : plain;
        if (cutout(item)) {
            // The holes need the material's colour, cut-off and picture, which are set by hand
            // here. bindMaterial is not used, as it would also send the camera's view uniforms,
            // and zz_ViewProj has to be the light's.
            p = shader->program(0, std::string(skin ? "#define ZZ_SKINNED 1\n" : "") + "#define _ALPHATEST_ON 1\n");
            if (!p) continue;
            p->use();
            const Material& m = *item.material;
            p->set(p->location("_Color"), m.getVector("_Color"));
            p->set(p->location("_Cutoff"), m.getFloat("_Cutoff"));
            p->set(p->location("_MainTex_ST"), m.getVector("_MainTex_ST"));
            std::shared_ptr<Texture> picture = m.getTexture("_MainTex");
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(std::max(p->samplerUnit("_MainTex"), 0)));
            glBindTexture(GL_TEXTURE_2D, picture ? picture->glTexture() : _white->glTexture());
            glActiveTexture(GL_TEXTURE0);
        } else {
            p->use();
        }
        p->set(p->location("zz_ViewProj"), viewProj);
        p->set(p->location("zz_Model"), item.model);
        p->set(p->location("zz_NormalMatrix"), Matrix4(1.0f));
        if (skin) {
            p->set(p->location("zz_BoneWeightCount"), q.blendWeights());
            p->setArray(p->location("zz_Bones"), item.bones, std::min(item.boneCount, kMaxBones));
        }
        drawMesh(*item.mesh);
        ++_stats.shadowDrawCalls;
    }
}

// A GL program keeps its uniforms between draws, so each program needs these values once per view.
// The stamp holds the serial it was last filled for; raising _viewSerial makes every program take
// them again at its next bind.
void FrameRenderer::setViewUniforms(const ShaderProgram& p) {
    uint64_t& stamp = _viewStamp[&p];
    if (stamp == _viewSerial) return;
    stamp = _viewSerial;
    const ViewUniforms& v = _viewUniforms;
    p.set(p.location("zz_ViewProj"), v.viewProj);
    p.set(p.location("zz_CameraPos"), v.cameraPos);
    p.set(p.location("zz_CameraForward"), v.cameraForward);
    p.set(p.location("zz_Ambient"), v.ambient);
    p.set(p.location("zz_GlobalLightCount"), _table.globalCount);
    p.set(p.location("zz_ClusterViewport"), v.clusterViewport);
    p.set(p.location("zz_ClusterDepth"), v.clusterDepth);
    p.set(p.location("zz_FogColor"), v.fogColor);
    p.set(p.location("zz_FogParams"), v.fogParams);
    // One clock at four speeds: at 10 seconds the shaders get (10, 0.5, 20, 30).
    p.set(p.location("zz_Time"), Vector4(_time, _time / 20.0f, _time * 2.0f, _time * 3.0f));
    p.set(p.location("zz_CascadeCount"), _shadow->cascades);
    // All the matrices are sent whatever the number in use; zz_CascadeCount says how many belong
    // to this view.
    p.setArray(p.location("zz_ShadowMatrices"), _shadow->matrices, kMaxCascades);
    p.set(p.location("zz_CascadeSplits"), _shadow->splits);
    p.set(p.location("zz_ShadowStrength"), _shadow->strength);
}

// Makes the variant's program current and fills it by walking the program's own uniforms, so
// material values the shader does not use cost nothing. It returns false and leaves out untouched
// when there is no program, and the caller then skips the draw.
bool FrameRenderer::bindMaterial(const Material& material, size_t pass, const std::string& defines,
                            const ShaderProgram*& out) {
    const ShaderProgram* p = material.shader()->program(pass, defines);
    if (!p) return false;
    p->use();
    out = p;
    setViewUniforms(*p);
    const auto& defaults = material.shader()->properties();
    for (const auto& u : p->uniforms()) {
        // A leading underscore marks a material property. The engine's own uniforms start with zz_
        // and are set elsewhere.
        if (u.name.empty() || u.name[0] != '_') continue;
        // Texel sizes belong to their texture and are set with it.
        if (u.name.size() > 10 && u.name.compare(u.name.size() - 10, 10, "_TexelSize") == 0) continue;
        switch (u.type) {
            case GL_FLOAT: p->set(u.location, material.getFloat(u.name)); break;
            // The material gives a float, so any fraction is dropped.
            case GL_INT: p->set(u.location, static_cast<int>(material.getFloat(u.name))); break;
            case GL_FLOAT_VEC2: p->set(u.location, Vector2(material.getVector(u.name))); break;
            case GL_FLOAT_VEC3: p->set(u.location, Vector3(material.getVector(u.name))); break;
            case GL_FLOAT_VEC4: p->set(u.location, material.getVector(u.name)); break;
            case GL_SAMPLER_2D: {
                std::shared_ptr<Texture> t = material.getTexture(u.name);
                const Texture* tex = t.get();
                if (!tex) {
                    // A texture the material lacks is replaced by the default its shader names for
                    // that property, or by white when the shader names none.
                    auto d = defaults.find(u.name);
                    tex = &fallbackTexture(d != defaults.end() ? d->second.texture : "white");
                }
                int unit = p->samplerUnit(u.name);
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                unsigned id = tex->glTexture();
                // Chosen again in case glTexture() changes the active unit, since the bind below
                // has to land on this sampler's unit.
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                glBindTexture(GL_TEXTURE_2D, id);
                std::string texel = u.name + "_TexelSize";
                int l = p->location(texel);
                if (l >= 0) {
                    float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
                    // Texel size first, then the size in texels: a 256 by 128 texture gives
                    // (1/256, 1/128, 256, 128).
                    p->set(l, Vector4(1.0f / w, 1.0f / h, w, h));
                }
                break;
            }
            default: break;
        }
    }
    return true;
}

// Sets culling, depth and blending from the shader pass, after the material's own overrides. Each
// of these states is set either way, so nothing carries over from the previous draw.
void FrameRenderer::applyPassState(const Material& material, size_t pass) {
    const ShaderPass& shaderPass = material.shader()->passes()[pass];
    struct {
        CullMode cull;
        BlendMode blend;
        bool depthTest, depthWrite;
    } sp{shaderPass.cull, shaderPass.blend, shaderPass.depthTest, shaderPass.depthWrite};
    // A material can make an opaque pass blend. Depth writes then go off, so that the surface does
    // not hide things behind it that are drawn later.
    if (sp.blend == BlendMode::Opaque && material.alphaBlended()) {
        sp.blend = BlendMode::Alpha;
        sp.depthWrite = false;
    }
    // The override counts only where the pass culls back faces; a pass that asks for Front or Off
    // keeps its choice. 0 turns culling off, 1 culls front faces and other values keep back.
    if (auto cull = material.floats().find("_Cull"); cull != material.floats().end() && sp.cull == CullMode::Back) {
        int c = static_cast<int>(std::lround(cull->second));
        sp.cull = c == 0 ? CullMode::Off : (c == 1 ? CullMode::Front : CullMode::Back);
    }
    if (sp.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(sp.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    if (sp.depthTest) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so a later pass over the same mesh is not rejected by the depth the
        // first one wrote.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(sp.depthWrite ? GL_TRUE : GL_FALSE);
    switch (sp.blend) {
        case BlendMode::Opaque: glDisable(GL_BLEND); break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Colour is weighted by source alpha, while alpha adds up as coverage: 0.5 drawn over
            // 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would stay at 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
}

// Culls and sorts the items, gathers them into runs, gives each run its lights, uploads the
// instance matrices in one go and then draws.
void FrameRenderer::drawItems(const ViewSettings& view, const Matrix4& viewProj, const Vector3& cameraPos,
                              const Vector3& cameraForward, const std::vector<DrawItem>& items, const Environment& env) {
    double t0 = threadCpuMs();
    ViewUniforms& v = _viewUniforms;
    // Has to be raised before the first bind, or programs used by an earlier view would keep that
    // view's uniforms.
    ++_viewSerial;
    v.viewProj = viewProj;
    v.cameraPos = cameraPos;
    v.cameraForward = cameraForward;
    v.ambient = Vector3(env.ambient.r, env.ambient.g, env.ambient.b);
    v.fogColor = toVec4(env.fogColor);
    v.fogParams = env.fog ? Vector4(static_cast<float>(static_cast<int>(env.fogMode)), env.fogDensity, env.fogStart,
                                    env.fogEnd)
                          : Vector4(0.0f);

    // Opaque by queue, then by shader, material and mesh so that copies of one prop end up
    // side by side (one instanced draw) and state changes stay few; transparent ones after,
    // farthest first.
    std::vector<std::pair<const DrawItem*, float>> order;
    order.reserve(items.size());
    Frustum frustum(viewProj);
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.material || !item.material->shader()) continue;
        // Layer 3 tests bit 3 of the mask. The & 31 keeps the shift inside 32 bits.
        if (!(view.cullingMask & (1u << (item.layer & 31)))) continue;
        // An empty visibleRooms turns room culling off, and an item with a negative room belongs
        // to none and is kept. A room number beyond the end of the list counts as hidden.
        if (!view.visibleRooms.empty() && item.room >= 0 &&
            (static_cast<size_t>(item.room) >= view.visibleRooms.size() || !view.visibleRooms[static_cast<size_t>(item.room)])) {
            ++_stats.culledRoom;
            continue;
        }
        // Skinned draws without a box of their own are posed far from the bind-pose box: never culled.
        if ((!isSkinned(item) || item.hasBounds) && !frustum.sees(boundsOf(item))) {
            ++_stats.culledFrustum;
            continue;
        }
        // In a room seen through a doorway: only what shows inside the doorway's outline.
        if (item.room >= 0 && static_cast<size_t>(item.room) < view.roomWindows.size() &&
            !seenThrough(boundsOf(item), viewProj, view.roomWindows[static_cast<size_t>(item.room)])) {
            ++_stats.culledRoom;
            continue;
        }
        Vector3 centre = item.hasBounds ? item.bounds.center : Vector3(item.model * Vector4(item.mesh->bounds().center, 1.0f));
        // The sort key is the depth along the view direction, not the straight distance to the
        // camera.
        order.emplace_back(&item, glm::dot(centre - cameraPos, cameraForward));
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        const DrawItem& x = *a.first;
        const DrawItem& y = *b.first;
        int qa = x.material->renderQueue(), qb = y.material->renderQueue();
        bool ta = qa >= Shader::Transparent, tb = qb >= Shader::Transparent;
        // Lower queues come first. Inside one transparent queue the farther item is drawn first,
        // because blending needs what lies behind to be in the target already.
        if (qa != qb && (ta != tb || ta)) return qa < qb;
        if (ta) return a.second > b.second;
        if (qa != qb) return qa < qb;
        if (x.material->shader() != y.material->shader())
            return x.material->shader()->creationOrder() < y.material->shader()->creationOrder();
        if (x.material != y.material) return x.material->creationOrder() < y.material->creationOrder();
        // Plain items go before skinned ones: when the two differ, isSkinned(y) is true exactly
        // when x is plain.
        if (isSkinned(x) != isSkinned(y)) return isSkinned(y);
        if (x.mesh != y.mesh) return x.mesh->creationOrder() < y.mesh->creationOrder();
        // Among equal opaque items the nearest goes first, so that its depth spares the GPU from
        // shading what it hides.
        return a.second < b.second;
    });

    // Runs of one mesh and one material in the opaque queues become instanced draws.
    struct Run {
        // Index into sorted of the run's first item, which stands for the whole run when its mesh,
        // material and bones are looked up.
        size_t first;
        int count;
        int instance;  // -1: drawn one by one
        // Rows of the light table that touch the run; -1 marks an empty slot.
        glm::ivec4 lights{-1};
        int lightCount = -1;  // -1: the clusters
    };
    std::vector<Run> runs;
    std::vector<const DrawItem*> sorted;
    sorted.reserve(order.size());
    for (const auto& o : order) sorted.push_back(o.first);
    _instances.clear();
    auto instanceable = [](const DrawItem& d) {
        return !isSkinned(d) && d.material->renderQueue() < Shader::Transparent && d.material->shader()->instanced();
    };
    for (size_t i = 0; i < sorted.size();) {
        // Three copies of one prop followed by another mesh give a run of 3, with its matrices in
        // _instances, and a run of 1, which keeps instance at -1 and gets its matrix as a uniform.
        // Skinned and transparent items stay runs of one, so transparent ones keep their order by
        // distance.
        size_t j = i + 1;
        if (instanceable(*sorted[i])) {
            while (j < sorted.size() && sorted[j]->material == sorted[i]->material && sorted[j]->mesh == sorted[i]->mesh &&
                   instanceable(*sorted[j]))
                ++j;
        }
        Run run{i, static_cast<int>(j - i), -1};
        if (j - i > 1) {
            run.instance = _instances.size();
            for (size_t k = i; k < j; ++k) _instances.add(sorted[k]->model);
        }
        // A draw touched by a few lights gets them by name: every pixel of it then reads the
        // same lights, which GPUs do best; a draw under many (a corridor floor) uses clusters.
        Bounds box = boundsOf(*sorted[i]);
        // The lights are chosen once for the whole draw, so the box has to grow until it holds
        // every copy in the run. Copies spread far apart therefore tend to meet more lights than
        // each would alone.
        for (size_t k = i + 1; k < j; ++k) {
            Bounds b = boundsOf(*sorted[k]);
            Vector3 lo = glm::min(box.min(), b.min()), hi = glm::max(box.max(), b.max());
            box = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
        }
        int rows[kObjectLights] = {-1, -1, -1, -1};
        run.lightCount = lightsTouching(_table, box, rows);
        run.lights = glm::ivec4(rows[0], rows[1], rows[2], rows[3]);
        runs.push_back(run);
        i = j;
    }
    _stats.cpuPrepareMs += threadCpuMs() - t0;
    // One upload serves the whole view, so the runs must all be gathered before the first of them
    // is drawn.
    if (_instances.size() > 0) _instances.upload();

    // The per-view textures sit on their own units, bound once here.
    glActiveTexture(GL_TEXTURE0);
    unsigned white = _white->glTexture();
    _lightTextures->bind(_table, white);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(engineSamplerUnit("zz_ShadowMap")));
    glBindTexture(GL_TEXTURE_2D_ARRAY, _shadow->texture);
    glActiveTexture(GL_TEXTURE0);

    // What this view's lights need of the lit shaders.
    std::string viewDefines;
    // Each feature is compiled in only when the view uses it, so a view without shadows or cookies
    // runs a shorter shader.
    if (_shadow->cascades > 0) viewDefines += "#define ZZ_CASCADES 1\n";
    if (_atlasInUse) viewDefines += "#define ZZ_ATLAS_SHADOWS 1\n";
    if (!_table.cookies.empty()) viewDefines += "#define ZZ_COOKIES 1\n";

    const QualitySettings& q = QualitySettings::current();
    const Material* boundMaterial = nullptr;
    const ShaderProgram* boundProgram = nullptr;
    for (const Run& run : runs) {
        const DrawItem& item = *sorted[run.first];
        const Material& m = *item.material;
        bool skinned = isSkinned(item);
        bool instanced = run.instance >= 0;
        size_t passes = m.shader()->passes().size();
        std::string defines = definesFor(m, skinned, instanced) + viewDefines;
        for (size_t pass = 0; pass < passes; ++pass) {
            const ShaderProgram* program = m.shader()->program(pass, defines);
            if (!program) continue;
            // Binding is skipped when the last run used the same material and program. Materials
            // with several passes switch programs within a run, so boundMaterial is cleared for
            // them and they are bound afresh each time.
            if (!(passes == 1 && &m == boundMaterial && program == boundProgram)) {
                if (!bindMaterial(m, pass, defines, program)) continue;
                boundMaterial = passes == 1 ? &m : nullptr;
                boundProgram = program;
            }
            applyPassState(m, pass);
            // Set for each run even when the bind was skipped, because two runs of one material
            // can be touched by different lights.
            program->set(program->location("zz_ObjectLightCount"), run.lightCount);
            program->set(program->location("zz_ObjectLights"), run.lights);
            if (instanced) {
                _instances.draw(*item.mesh, run.instance, run.count);
                ++_stats.instancedDraws;
                _stats.instances += run.count;
            } else {
                program->set(program->location("zz_Model"), item.model);
                // The inverse transpose keeps normals at right angles to their surface when the
                // model is scaled unevenly; the model matrix itself would tilt them.
                program->set(program->location("zz_NormalMatrix"), glm::transpose(glm::inverse(item.model)));
                if (skinned) {
                    program->setArray(program->location("zz_Bones"), item.bones, std::min(item.boneCount, kMaxBones));
                    program->set(program->location("zz_BoneWeightCount"), q.blendWeights());
                }
                drawMesh(*item.mesh);
            }
            ++_stats.drawCalls;
        }
        // Counted once per run, outside the pass loop: 5 copies with a two-pass shader add 5 here
        // and 2 to drawCalls.
        _stats.objectsDrawn += run.count;
    }
}

// Turns each batch into camera-facing quads in world space and draws them with the first pass of
// its material. It has to follow drawItems: the view uniforms come from there, and the serial is
// not raised again here.
void FrameRenderer::drawParticles(const ViewSettings& view, const Matrix4& viewProj,
                             const std::vector<ParticleBatch>& batches) {
    Vector3 right = math::normalized(Vector3(view.cameraToWorld[0]));
    Vector3 up = math::normalized(Vector3(view.cameraToWorld[1]));
    for (const ParticleBatch& batch : batches) {
        if (!batch.material || batch.quads.empty()) continue;
        if (!(view.cullingMask & (1u << (batch.layer & 31)))) continue;
        std::vector<Vector3> positions, normals;
        std::vector<Vector2> uvs;
        std::vector<Color> colors;
        std::vector<uint32_t> triangles;
        positions.reserve(batch.quads.size() * 4);
        for (const ParticleQuad& q : batch.quads) {
            float a = glm::radians(q.rotation);
            // r and u are half the quad's edges, made by turning the camera's right and up axes:
            // at 90 degrees r points up and u points left.
            Vector3 r = (right * std::cos(a) + up * std::sin(a)) * (q.size * 0.5f);
            Vector3 u = (up * std::cos(a) - right * std::sin(a)) * (q.size * 0.5f);
            uint32_t base = static_cast<uint32_t>(positions.size());
            positions.insert(positions.end(), {q.position - r - u, q.position + r - u, q.position + r + u,
                                               q.position - r + u});
            normals.insert(normals.end(), 4, -math::normalized(Vector3(view.cameraToWorld[2])));
            uvs.insert(uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
            colors.insert(colors.end(), 4, q.color);
            // Two triangles over the four corners, clockwise as the camera sees them. The second
            // quad has base 4 and adds 4, 6, 5, 4, 7, 6.
            triangles.insert(triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
        _particleMesh->setVertices(std::move(positions));
        _particleMesh->setNormals(std::move(normals));
        _particleMesh->setUv(std::move(uvs));
        _particleMesh->setColors(std::move(colors));
        _particleMesh->setTriangles(std::move(triangles));
        const ShaderProgram* program = nullptr;
        if (!bindMaterial(*batch.material, 0, definesFor(*batch.material, false), program)) continue;
        (void)viewProj;
        // The corners are already in world space, so the model matrix must leave them where they
        // are.
        program->set(program->location("zz_Model"), Matrix4(1.0f));
        program->set(program->location("zz_NormalMatrix"), Matrix4(1.0f));
        applyPassState(*batch.material, 0);
        drawMesh(*_particleMesh);
        ++_stats.drawCalls;
    }
}

// Draws source over destination with one pass of a material, or with the plain copy material when
// none is given. The state it needs is set here, so it can be called between other draws and from
// effect steps.
void FrameRenderer::blit(Texture& source, RenderTexture& destination, const Material* material, int pass) {
    const Material& m = material ? *material : *_blitMaterial;
    Material withSource(m);
    // The source goes into a copy, so the caller's material stays as it was. The empty deleter
    // lets a shared_ptr point at a texture the caller owns without ever freeing it; the copy is
    // gone when this returns.
    withSource.setTexture("_MainTex", std::shared_ptr<Texture>(&source, [](Texture*) {}));
    destination.bind();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    ++_viewSerial;  // effect programs take the time uniform afresh
    const ShaderProgram* program = nullptr;
    // A negative pass means the first one; a pass beyond the last draws nothing.
    size_t p = static_cast<size_t>(std::max(pass, 0));
    if (p >= withSource.shader()->passes().size() || !bindMaterial(withSource, p, definesFor(withSource, false), program))
        return;
    glBindVertexArray(_screenVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Depth writes come back on because a later glClear of the depth buffer obeys this mask.
    glDepthMask(GL_TRUE);
}

// Draws a tinted texture over the finished views, at a rectangle in pixels from the top-left
// corner of the frame. An empty rectangle, or a call before the first beginFrame, does nothing.
void FrameRenderer::drawPicture(const Texture& texture, float x, float y, float w, float h, const Color& tint) {
    if (!_frame || w <= 0.0f || h <= 0.0f) return;
    _frame->bind();
    Material m(*_blitMaterial);
    m.setTexture("_MainTex", std::shared_ptr<Texture>(const_cast<Texture*>(&texture), [](Texture*) {}));
    m.setColor("_Color", tint);
    ++_viewSerial;
    const ShaderProgram* program = nullptr;
    if (!bindMaterial(m, 0, "", program)) return;
    // The viewport places the picture, and GL counts its y from the bottom: in a frame 720 high, y
    // = 20 with h = 100 starts at 600.
    glViewport(static_cast<GLint>(std::lround(x)), static_cast<GLint>(std::lround(static_cast<float>(_height) - y - h)),
               static_cast<GLsizei>(std::lround(w)), static_cast<GLsizei>(std::lround(h)));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_screenVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    glViewport(0, 0, _width, _height);
}

// Copies the frame to the window pixel for pixel, then unbinds the program and vertex array and
// turns off the tests, so that drawing done outside the renderer starts from a plain state.
// Swapping the buffers is left to the caller.
void FrameRenderer::endFrame() {
    if (!_frame) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _frame->framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, _width, _height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

// Returns the window's picture as RGBA bytes, top row first. Call it after endFrame has filled the
// back buffer and before the buffers are swapped, as a swap leaves its contents undefined.
std::vector<uint8_t> FrameRenderer::readBackBuffer() const {
    std::vector<uint8_t> rows(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows start at the bottom; pictures start at the top.
    const size_t stride = static_cast<size_t>(_width) * 4;
    // Swaps rows from the outside in and stops halfway, as going on would swap them back. With 5
    // rows it swaps 0 with 4 and 1 with 3, and the middle one stays.
    for (int y = 0; y < _height / 2; ++y) {
        std::swap_ranges(rows.begin() + static_cast<long>(y * stride), rows.begin() + static_cast<long>((y + 1) * stride),
                         rows.begin() + static_cast<long>((_height - 1 - y) * stride));
    }
    return rows;
}

// Hands out a free pooled target of exactly this size and depth setting, or makes one. It still
// holds the picture of its last use, so the caller has to clear or cover it. The pool owns it, and
// the pointer stays good when the pool grows because each entry keeps its texture on the heap.
RenderTexture* FrameRenderer::getTemporary(int width, int height, bool depth) {
    for (auto& e : _pool) {
        if (!e.inUse && e.texture->width() == width && e.texture->height() == height && e.texture->hasDepth() == depth) {
            e.inUse = true;
            return e.texture.get();
        }
    }
    _pool.push_back({std::make_unique<RenderTexture>(width, height, depth), true});
    return _pool.back().texture.get();
}

// Only marks the target as free for the next request; the texture itself is kept. Null, or a
// target that is not from the pool, changes nothing.
void FrameRenderer::releaseTemporary(RenderTexture* texture) {
    for (auto& e : _pool)
        if (e.texture.get() == texture) e.inUse = false;
}

}  // namespace zz
