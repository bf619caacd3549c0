// The window and its event pump on both context kinds (offscreen driver without a display).
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace zz {
namespace {

// Runs each window test once per graphics API, on a hidden window that open() creates for the
// current parameter. The tests check the GL context's kind and lifetime, what the back buffer
// holds, and how the pump carries state between the window, Screen, Input and Cursor. Screen and
// Cursor are static, so what one test sets in them outlasts its window.
class WindowKinds : public ::testing::TestWithParam<GraphicsApi> {
protected:
    std::unique_ptr<Window> open(int w = 200, int h = 100) {
        WindowSettings s;
        s.width = w;
        s.height = h;
        s.hidden = true;
        s.api = GetParam();
        std::string error;
        auto window = Window::create(s, &error);
        // A fatal ASSERT needs a void function, so a failure is only recorded here and callers
        // must check for null themselves.
        EXPECT_TRUE(window) << error;
        return window;
    }
};

TEST_P(WindowKinds, ContextIsCurrentOfTheAskedKindAndDrawableHasTheSize) {
    auto window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 200);
    EXPECT_EQ(window->height(), 100);
    EXPECT_EQ(epoxy_is_desktop_gl(), GetParam() == GraphicsApi::OpenGL33);
    // epoxy gives ten times the major version plus the minor, so 3.3 reads as 33.
    EXPECT_GE(epoxy_gl_version(), GetParam() == GraphicsApi::OpenGL33 ? 33 : 30);
    EXPECT_EQ(Window::liveContextSerial(), Window::currentContextSerial());
    // Kept before the reset, since the live serial then falls to 0; the next context must get a
    // higher number.
    int serial = Window::liveContextSerial();
    window.reset();
    // GPU objects of a closed context must know it is gone.
    EXPECT_EQ(Window::liveContextSerial(), 0);
    auto again = open();
    EXPECT_GT(Window::liveContextSerial(), serial);
}

TEST_P(WindowKinds, BackBufferHoldsWhatWasClearedUntilTheSwap) {
    auto window = open(64, 32);
    ASSERT_TRUE(window);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {};
    // Read before the swap, after which the back buffer's content is undefined.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    window->swap();
}

TEST_P(WindowKinds, PumpEndsOnQuitAndKeepsScreenAndCursorInStep) {
    auto window = open(320, 200);
    ASSERT_TRUE(window);
    World world;
    Input& input = world.system<Input>();
    EventPump pump;
    EXPECT_TRUE(pump.pump(*window, &input));
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_EQ(Screen::height(), 200);
    EXPECT_EQ(input.state().screenSize(), glm::ivec2(320, 200));

    Cursor::setLocked(true);
    Cursor::setVisible(false);
    // The Cursor requests are expected on the window only after a pump.
    pump.pump(*window, &input);
    EXPECT_TRUE(window->cursorLocked());
    EXPECT_FALSE(window->cursorVisible());
    Cursor::setLocked(false);
    Cursor::setVisible(true);
    pump.pump(*window, &input);
    EXPECT_FALSE(window->cursorLocked());
    EXPECT_TRUE(window->cursorVisible());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(pump.pump(*window, &input));
    EXPECT_TRUE(pump.quitRequested());
}

INSTANTIATE_TEST_SUITE_P(BothContexts, WindowKinds, ::testing::Values(GraphicsApi::OpenGL33, GraphicsApi::OpenGLES30),
                         [](const auto& info) { return info.param == GraphicsApi::OpenGL33 ? "GL33" : "GLES30"; });

TEST(Screen, SizeNeverDropsBelowOnePixel) {
    Screen::setSize(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    // Replaces the static 1 x 1 size, which later tests would otherwise inherit.
    Screen::setSize(1280, 720);
}

}  // namespace
}  // namespace zz
