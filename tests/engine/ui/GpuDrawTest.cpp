/*
 * Renders UI canvases into a hidden 800 by 600 GL window and reads pixels back, so the path from
 * components to framebuffer is checked rather than just the vertex lists. Creating a GlWindow
 * makes its context current, and ui.frame() draws into whatever context is current, so the window
 * and the clear must both come before the frame. Positions given to ui.element() count y from the
 * bottom, while pixel() counts it from the top. The tests skip when no context can be made.
 */
#include "UiTestWorld.h"

#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace zz {
namespace {

// A hidden window with a GL 3.3 core or GLES 3.0 context (SDL's offscreen driver when there
// is no display).
class GlWindow {
public:
    // An early return, or a failed window or context, leaves _context null, which ok() reports;
    // callers must check it before making any GL call.
    explicit GlWindow(bool gles) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        }
        // SDL reads these attributes when it creates the window and context, so they have to be
        // set first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        _window = SDL_CreateWindow("ui", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (_window) _context = SDL_GL_CreateContext(_window);
    }
    ~GlWindow() {
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return _context != nullptr; }
    // RGBA of a pixel, top-left origin.
    std::array<uint8_t, 4> pixel(int x, int y) const {
        std::array<uint8_t, 4> p{};
        // GL numbers rows from the bottom, so y is flipped: y = 580 reads row 19. The 600 must
        // match the window height given in the constructor.
        glReadPixels(x, 600 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

private:
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
};

class GpuDraw : public ::testing::TestWithParam<bool> {};

TEST_P(GpuDraw, CanvasReachesTheFramebuffer) {
    const bool gles = GetParam();
    GlWindow window(gles);
    if (!window.ok()) GTEST_SKIP() << "no GL context: " << SDL_GetError();
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.find("OpenGL ES") != std::string::npos, gles) << version;
    {
        // The enclosing block destroys the UI world while the window's context is still alive.
        test::UiTestWorld ui;
        UiSystem& system = ui.world.system<UiSystem>();
        // No enableGpu(): the pass finds the current context itself.
        // A red bar filled to a quarter over a blue sprite panel at half opacity.
        auto* panel = ui.element("panel", {400, 100}, {200, 100})->addComponent<Image>();
        panel->setSprite(Sprite::solid(Color(0, 0, 1, 1)));
        panel->setColor(Color(1, 1, 1, 0.5f));
        auto* bar = ui.element("bar", {0, 0}, {400, 40})->addComponent<Image>();
        bar->setColor(Color(1, 0, 0, 1));
        bar->setImageType(ImageType::Filled);
        bar->setFillAmount(0.25f);
        auto* text = ui.element("label", {0, 300}, {400, 60})->addComponent<Text>();
        text->setText("HEALTH");
        text->setFontSize(40);
        glViewport(0, 0, 800, 600);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.frame();
        EXPECT_TRUE(system.gpu());

        // The bar is 400 wide and a quarter full, so red ends at x = 100 and the two samples fall
        // on either side. Its canvas y 0..40 is screen y 560..600.
        auto inBar = window.pixel(50, 580), pastBar = window.pixel(150, 580);
        EXPECT_GT(inBar[0], 240);
        EXPECT_LT(inBar[1], 10);
        EXPECT_LT(pastBar[0], 10);
        auto inPanel = window.pixel(500, 450);
        EXPECT_NEAR(inPanel[2], 128, 3) << "the sprite is blended at half opacity";
        EXPECT_LT(inPanel[0], 10);
        int lit = 0;  // the text lights some pixels of its line
        // The label's canvas y 300..360 is screen y 240..300; every second row is sampled.
        for (int x = 0; x < 400; ++x)
            for (int y = 240; y < 300; y += 2) lit += window.pixel(x, y)[0] > 128;
        EXPECT_GT(lit, 100);
    }
}

// The UI world outlives both windows. The first round's GL objects die with their context, so the
// second round shows green only if the renderer notices the change and builds new ones.
TEST(GpuDrawAcrossWindows, ANewContextGetsFreshGpuObjects) {
    test::UiTestWorld ui;
    auto* panel = ui.element("panel", {0, 0}, {800, 600})->addComponent<Image>();
    panel->setSprite(Sprite::solid(Color(0, 1, 0, 1)));
    for (int round = 0; round < 2; ++round) {
        GlWindow window(false);
        if (!window.ok()) GTEST_SKIP() << "no GL context";
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.frame();
        EXPECT_GT(window.pixel(400, 300)[1], 240) << "round " << round;
    }
    ui.frame();  // no context any more: lists only
    EXPECT_FALSE(ui.world.system<UiSystem>().gpu());
}

INSTANTIATE_TEST_SUITE_P(Contexts, GpuDraw, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Gles30") : std::string("Gl33"); });

}  // namespace
}  // namespace zz
