// The GL back-end on both context kinds: shaders compile as GLSL 3.30 and GLSL ES 3.00, a lit
// box lands where the camera maths says, image effects and overlays change the right pixels.
#include "engine/platform/Window.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace zz {
namespace {

// Renders small scenes into a hidden window and reads the back buffer to check colours at chosen
// pixels. The fixture opens a 160 by 120 window for the context kind given as the test parameter,
// then builds a renderer on it. Most tests go through one helper that runs begin, view, end and
// read-back in that order, and then pick single pixels out of the returned bytes. Expected
// positions follow from the default camera, which sits at the origin and looks along +z.
// Comparisons use margins where shading is involved and exact values for flat colours.
struct Pixel {
    int r, g, b;
};

class RenderBackend : public ::testing::TestWithParam<GraphicsApi> {
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so without a window the
    // renderer is never built and no test touches it. TearDown still runs then, and resetting an
    // empty pointer does nothing.
    void SetUp() override {
        WindowSettings s;
        s.width = 160;
        s.height = 120;
        s.hidden = true;
        s.vsync = false;
        s.api = GetParam();
        std::string error;
        window = Window::create(s, &error);
        ASSERT_TRUE(window) << error;
        renderer = std::make_unique<FrameRenderer>();
    }
    void TearDown() override {
        // The renderer goes first, while the window that carries its GL context still exists.
        renderer.reset();
        window.reset();
    }
    // Four bytes per pixel, rows stored one after another: (80, 60) in a 160 wide frame starts at
    // (60 * 160 + 80) * 4 = 38720. Nothing is range checked, so x and y must lie inside the
    // picture.
    Pixel at(const std::vector<uint8_t>& rgba, int x, int y) const {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(renderer->width()) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Draws one complete frame and returns its pixels. The renderer's stats can be read
    // afterwards, and they then describe this frame.
    std::vector<uint8_t> frame(const ViewSettings& view, const std::vector<DrawItem>& items,
                               const std::vector<LightData>& lights, const std::vector<ImageEffectStep>& effects = {}) {
        renderer->beginFrame(window->width(), window->height(), 0.0f);
        renderer->renderView(view, items, lights, Environment{}, {}, effects);
        renderer->endFrame();
        return renderer->readBackBuffer();
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<FrameRenderer> renderer;
};

ViewSettings solidView(const Color& c) {
    ViewSettings v;
    v.clearFlags = ClearFlags::SolidColor;
    v.background = c;
    return v;
}

TEST_P(RenderBackend, ContextIsTheKindAskedFor) {
    EXPECT_EQ(renderer->device().gles, GetParam() == GraphicsApi::OpenGLES30);
    // The expectations are not fatal, so one run reports every shader, pass and keyword set that
    // fails to build instead of stopping at the first.
    for (const auto& name : Shader::names()) {
        auto shader = Shader::find(name);
        for (size_t pass = 0; pass < shader->passes().size(); ++pass) {
            EXPECT_NE(shader->program(pass, ""), nullptr) << name << " pass " << pass;
            EXPECT_NE(shader->program(pass, "#define ZZ_SKINNED 1\n#define _EMISSION 1\n#define _DETAIL_MULX2 1\n"),
                      nullptr)
                << name << " pass " << pass << " with keywords";
            // Every light feature and model keyword at once, and the instanced form.
            EXPECT_NE(shader->program(pass, "#define ZZ_CASCADES 1\n#define ZZ_ATLAS_SHADOWS 1\n#define ZZ_COOKIES 1\n"
                                            "#define _NORMALMAP 1\n#define _OCCLUSIONMAP 1\n#define _ALPHATEST_ON 1\n"),
                      nullptr)
                << name << " pass " << pass << " with every light feature";
            EXPECT_NE(shader->program(pass, "#define ZZ_INSTANCED 1\n"), nullptr) << name << " pass " << pass << " instanced";
        }
    }
}

TEST_P(RenderBackend, LitBoxInFrontOfTheCameraCoversTheCentreOnly) {
    auto box = createBox();
    Material red(Shader::find("Standard"));
    red.setColor(Color(1, 0, 0, 1));
    // With a 60 degree vertical view, the near face at z = 3.5 spans 0.5 / (3.5 * tan 30) = 0.25
    // of the half height. That is about 15 pixels either side of the centre, so pixel (2, 2) must
    // still show the background.
    DrawItem item{box.get(), &red, glm::translate(Matrix4(1.0f), Vector3(0, 0, 4))};
    LightData sun;
    sun.direction = math::normalized(Vector3(0.2f, -0.3f, 1.0f));  // shining away from the camera onto the box
    auto rgba = frame(solidView(Color(0, 0, 1, 1)), {item}, {sun});
    Pixel centre = at(rgba, 80, 60);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 40);
    EXPECT_LT(centre.b, 40);
    Pixel corner = at(rgba, 2, 2);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.b, 255);
}

TEST_P(RenderBackend, CameraLooksAlongPlusZAndRightIsPlusX) {
    auto box = createBox(Vector3(0.5f));
    Material green(Shader::find("Unlit/Color"));
    green.setColor(Color(0, 1, 0, 1));
    // A box to the right (+x) and above (+y) of a camera looking along +z appears in the
    // upper right quarter of the picture (rows counted from the top).
    DrawItem item{box.get(), &green, glm::translate(Matrix4(1.0f), Vector3(1.0f, 0.8f, 4.0f))};
    auto rgba = frame(solidView(Color::black()), {item}, {});
    int sumRightTop = 0, sumLeftBottom = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 80; x < 160; ++x) sumRightTop += at(rgba, x, y).g;
    for (int y = 60; y < 120; ++y)
        for (int x = 0; x < 80; ++x) sumLeftBottom += at(rgba, x, y).g;
    // The threshold equals fifty fully green pixels, enough to rule out a stray edge pixel without
    // fixing the exact size of the box.
    EXPECT_GT(sumRightTop, 255 * 50);
    EXPECT_EQ(sumLeftBottom, 0);
    EXPECT_EQ(renderer->stats().culledFrustum, 0);
    // Behind the camera nothing shows, and it is not even drawn.
    item.model = glm::translate(Matrix4(1.0f), Vector3(0, 0, -4));
    rgba = frame(solidView(Color::black()), {item}, {});
    EXPECT_EQ(at(rgba, 80, 60).g, 0);
    // The counters start again with each frame: the first frame drew the box, yet this one reports
    // no draw calls.
    EXPECT_EQ(renderer->stats().culledFrustum, 1);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
}

TEST_P(RenderBackend, PointLightOutOfRangeLeavesOnlyAmbient) {
    auto plane = createPlane();
    Material white(Shader::find("Standard"));
    // Without gloss, a highlight cannot brighten the centre pixel and blur the comparison with
    // plain ambient.
    white.setFloat("_Glossiness", 0.0f);
    ViewSettings view = solidView(Color::black());
    view.cameraToWorld = glm::translate(Matrix4(1.0f), Vector3(0, 3, 0)) *
                         glm::mat4_cast(math::euler(90, 0, 0));  // looking straight down
    DrawItem item{plane.get(), &white, Matrix4(1.0f)};
    LightData lamp;
    lamp.type = LightType::Point;
    lamp.position = Vector3(0, 1, 0);
    lamp.range = 3.0f;
    lamp.intensity = 1.0f;
    // The centre pixel looks at the floor directly below the lamp, one unit away from it, so a
    // range of 3 reaches it.
    auto lit = at(frame(view, {item}, {lamp}), 80, 60);
    lamp.range = 0.5f;  // the floor is 1 m away: outside the range
    auto dark = at(frame(view, {item}, {lamp}), 80, 60);
    // The helper renders with a default Environment too, so this one holds the same ambient
    // colour. It is scaled to 0..255 and rounded to be comparable with a pixel.
    Environment env;
    int ambient = static_cast<int>(env.ambient.r * 255.0f + 0.5f);
    EXPECT_GT(lit.r, ambient + 60);
    EXPECT_NEAR(dark.r, ambient, 2);
}

TEST_P(RenderBackend, EffectStepsRunInOrderAndWriteTheFrame) {
    // Only the fragment stage is new; the vertex stage comes from the built-in blit pass, which
    // supplies the v_uv input read here.
    auto invert = std::make_shared<Shader>(
        "Test/Invert",
        std::vector<ShaderPass>{{Shader::find("Hidden/Blit")->passes()[0].vertex,
                                 "in vec2 v_uv; layout(location = 0) out vec4 fragColor; uniform sampler2D _MainTex;\n"
                                 "void main() { fragColor = vec4(1.0 - texture(_MainTex, v_uv).rgb, 1.0); }",
                                 CullMode::Off, BlendMode::Opaque, false, false}},
        std::map<std::string, ShaderProperty>{}, Shader::Overlay, false);
    Material inv(invert);
    std::vector<int> order;
    std::vector<ImageEffectStep> steps = {
        [&](RenderTexture& s, RenderTexture& d) { order.push_back(1); renderer->blit(s, d, &inv); },
        [&](RenderTexture& s, RenderTexture& d) { order.push_back(2); renderer->blit(s, d); },
    };
    // One inversion turns 0.2, 0.4, 0.6 into 0.8, 0.6, 0.4, which is 204, 153, 102 in bytes. The
    // second step is a plain copy, so swapping the steps would give the same colours; the recorded
    // order is what proves the sequence.
    auto rgba = frame(solidView(Color(0.2f, 0.4f, 0.6f, 1)), {}, {}, steps);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    Pixel p = at(rgba, 10, 10);
    EXPECT_NEAR(p.r, 204, 2);
    EXPECT_NEAR(p.g, 153, 2);
    EXPECT_NEAR(p.b, 102, 2);
}

TEST_P(RenderBackend, OutlineShaderDrawsABorderAroundTheMesh) {
    auto box = createBox();
    Material plain(Shader::find("Unlit/Color"));
    Material outlined(Shader::find("Toon/Basic Outline"));
    outlined.setColor(Color(1, 0, 0, 1));
    outlined.setColor("_OutlineColor", Color(0, 1, 0, 1));
    outlined.setFloat("_Outline", 0.15f);
    LightData sun;
    sun.direction = Vector3(0, 0, 1);
    DrawItem item{box.get(), &plain, glm::translate(Matrix4(1.0f), Vector3(0, 0, 4))};
    // Just right of the box's silhouette: background without the outline, green with it.
    int x = 0;
    auto rgba = frame(solidView(Color::black()), {item}, {sun});
    // Walks right from the centre until red drops to zero, which leaves x on the first background
    // column. Checking at x + 2 keeps clear of the edge itself.
    for (x = 80; x < 159 && at(rgba, x, 60).r > 0; ++x) {
    }
    EXPECT_EQ(at(rgba, x + 2, 60).g, 0);
    // Same box and same place, so the x found with the plain material still marks the silhouette.
    item.material = &outlined;
    rgba = frame(solidView(Color::black()), {item}, {sun});
    EXPECT_GT(at(rgba, x + 2, 60).g, 200);
    EXPECT_GT(at(rgba, 80, 60).r, 100);  // the body itself stays red
}

TEST_P(RenderBackend, PictureCoversItsRectangleFromTheTopLeft) {
    renderer->beginFrame(window->width(), window->height(), 0.0f);
    renderer->renderView(solidView(Color::black()), {}, {}, Environment{});
    auto white = Texture2D::white();
    // Drawn after the view and before endFrame, so it lies over the black background. The
    // rectangle covers columns 0 to 39 and rows 0 to 29; the two black samples lie below it and to
    // its right.
    renderer->drawPicture(*white, 0, 0, 40, 30, Color(1, 1, 0, 1));
    renderer->endFrame();
    auto rgba = renderer->readBackBuffer();
    EXPECT_EQ(at(rgba, 5, 5).r, 255);
    EXPECT_EQ(at(rgba, 5, 5).g, 255);
    EXPECT_EQ(at(rgba, 5, 100).r, 0);
    EXPECT_EQ(at(rgba, 100, 5).r, 0);
}

// Each test runs once per context kind, and the suffix GL33 or GLES30 in its name tells which one
// failed.
INSTANTIATE_TEST_SUITE_P(BothContexts, RenderBackend,
                         ::testing::Values(GraphicsApi::OpenGL33, GraphicsApi::OpenGLES30),
                         [](const auto& info) { return info.param == GraphicsApi::OpenGL33 ? "GL33" : "GLES30"; });

}  // namespace
}  // namespace zz
