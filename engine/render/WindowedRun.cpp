/*
 * Runs a world in a window until the window closes, a callback asks to quit or a set number of
 * frames is done, and can save the last frame as a PNG. parseWindowedArgs fills the options that
 * runWindowed then follows: open the window, attach the renderer, let the caller load, and loop
 * over events, simulation and swap. While this goes on, a loading screen is reachable through one
 * global pointer, so loading code can report progress without being handed the object. That screen
 * draws with nothing but scissored clears and restores the GL state it changes, so it needs no
 * shaders or buffers.
 */
#include "engine/render/WindowedRun.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"

#include <SDL.h>
#include <epoxy/gl.h>
// A tiny segment font from stb: every stroke is an upright rectangle, which is all the loading
// screen can draw. The header's helpers are file-local and not all used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>

namespace zz {
namespace {

// Accepts the text only if all of it is a number: "12" passes, while "12x", "+12" and an empty
// string fail. On failure `out` may already have changed, as "12x" stores 12 before the leftover
// is noticed.
bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Detaches the renderer from the world however the run ends.
struct AttachGuard {
    RenderSystem& system;
    // Relies on destruction in reverse order: the guard is declared after the renderer in
    // runWindowed, so the system lets go of the renderer before it is destroyed.
    ~AttachGuard() { system.attach(nullptr); }
};

// Not owned. Null unless a CurrentLoadingScreen is alive, so users must check it.
LoadingScreen* g_loadingScreen = nullptr;

struct CurrentLoadingScreen {
    explicit CurrentLoadingScreen(LoadingScreen* screen) : previous(g_loadingScreen) { g_loadingScreen = screen; }
    // Restores the earlier screen instead of null, so nested scopes work.
    ~CurrentLoadingScreen() { g_loadingScreen = previous; }
    LoadingScreen* previous;
};

// Seconds from an arbitrary start; only differences between two readings mean anything.
double performanceSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The GL state the loading screen touches, put back afterwards: it may draw in the middle of
// a frame, between the renderer's passes.
struct SavedGlState {
    GLint framebuffer = 0;
    GLint viewport[4] = {};
    GLint scissorBox[4] = {};
    GLfloat clearColor[4] = {};
    GLboolean colorMask[4] = {};
    GLboolean scissor = GL_FALSE;
    SavedGlState() {
        // Only the draw binding is saved because draw() changes only that one; the read
        // framebuffer stays as the renderer left it.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    ~SavedGlState() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        else glDisable(GL_SCISSOR_TEST);
    }
};

// Fills a rectangle given in pixels from the top-left corner (scissor test on).
void fillRect(int x, int y, int w, int h, int screenHeight, const Color& c) {
    // glScissor rejects negative sizes with an error and would leave the previous rectangle
    // active, so the clear would fill the wrong area.
    if (w <= 0 || h <= 0) return;
    // GL counts from the bottom: in a window 720 high, a bar 30 high at y = 396 starts at 720 -
    // 396 - 30 = 294.
    glScissor(x, screenHeight - y - h, w, h);
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Draws `text` with its top-left corner at (x, y), every font unit `scale` pixels.
void drawText(const std::string& text, int x, int y, int scale, int screenHeight, const Color& c) {
    std::string chars = text;  // the font wants a writable string
    // Each quad takes four vertices of 16 bytes, 64 in all, so this allows more than four strokes
    // per character. The font is told the size and stops when the buffer is full, so an unusually
    // dense text would lose strokes, not overrun.
    std::vector<char> vertices(chars.size() * 300 + 64);
    unsigned char rgba[4] = {255, 255, 255, 255};
    const int quads = stb_easy_font_print(0.0f, 0.0f, chars.data(), rgba, vertices.data(), static_cast<int>(vertices.size()));
    constexpr size_t kVertexBytes = 16;  // x, y, z as floats, then the colour
    for (int q = 0; q < quads; ++q) {
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int v = 0; v < 4; ++v) {
            float p[2];
            // Copying the bytes avoids reading floats through a char buffer, which may break
            // alignment and aliasing rules.
            std::memcpy(p, vertices.data() + (static_cast<size_t>(q) * 4 + v) * kVertexBytes, sizeof p);
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
        // Rounds the edges and takes the size as their difference, so strokes that share an edge
        // still meet without a gap.
        const int left = x + static_cast<int>(std::lround(minX * scale));
        const int top = y + static_cast<int>(std::lround(minY * scale));
        fillRect(left, top, x + static_cast<int>(std::lround(maxX * scale)) - left,
                 y + static_cast<int>(std::lround(maxY * scale)) - top, screenHeight, c);
    }
}

}  // namespace

LoadingScreen::LoadingScreen(Window& window, std::function<double()> clock)
    : _window(window), _clock(clock ? std::move(clock) : std::function<double()>(performanceSeconds)) {}

LoadingScreen* LoadingScreen::current() { return g_loadingScreen; }

// Does nothing without a current screen, so loading code may call it in runs that have no window
// too.
void LoadingScreen::report(std::string_view label, float fraction) {
    if (g_loadingScreen) g_loadingScreen->show(label, fraction);
}

// Returns whether a picture was drawn. Repeats of the same label within kMinInterval are skipped
// to keep frequent reports cheap, but a new label is shown at once.
bool LoadingScreen::show(std::string_view label, float fraction) {
    const double now = _clock();
    if (_shown > 0 && label == _label && now - _lastShown < kMinInterval) return false;
    draw(label, fraction);
    // Let the desktop see the window is alive; the events stay queued for the next frame's pump.
    SDL_PumpEvents();
    // A loading picture must not wait for the display's refresh: the work waits behind it.
    const int interval = _window.swapInterval();
    if (interval != 0) _window.setSwapInterval(0);
    _window.swap();
    // Puts the interval back so that the main loop's frames are synchronised as before.
    if (interval != 0) _window.setSwapInterval(interval);
    // Uses the time read before drawing, so the interval runs from the start of one picture to the
    // start of the next.
    _lastShown = now;
    ++_shown;
    return true;
}

void LoadingScreen::draw(std::string_view label, float fraction) {
    _label = std::string(label);
    // NaN would survive the clamp and make the later conversions to int undefined, so anything not
    // finite counts as 0.
    _fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    const int w = _window.width(), h = _window.height();
    // Must be taken before the first GL change below; its destructor restores the state when
    // draw() returns, after the text.
    SavedGlState saved;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    // glClear obeys the colour mask and the scissor test. A mask left by a renderer pass would
    // drop channels, and an active scissor would limit the background to part of the window.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.02f, 0.02f, 0.025f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);

    // At 1280 x 720 the bar is 768 x 30 at (256, 396) with a border of 3 pixels. The minimums keep
    // it visible in tiny windows.
    const int barWidth = std::max(8, w * 3 / 5);
    const int barHeight = std::max(6, h / 24);
    const int barX = (w - barWidth) / 2;
    const int barY = h * 11 / 20;
    const int border = std::max(1, h / 240);
    // Painted back to front: the first rectangle is larger by the border on each side, and what
    // the next one leaves uncovered is the frame.
    fillRect(barX - border, barY - border, barWidth + 2 * border, barHeight + 2 * border, h, {0.55f, 0.55f, 0.55f});
    fillRect(barX, barY, barWidth, barHeight, h, {0.08f, 0.08f, 0.08f});
    fillRect(barX, barY, static_cast<int>(std::lround(barWidth * _fraction)), barHeight, h, {0.7f, 0.08f, 0.05f});

    // The percentage is cut off, not rounded, so 0.999 shows 99% and 100% appears only when the
    // work is complete.
    const std::string text = _label + "  " + std::to_string(static_cast<int>(_fraction * 100.0f)) + "%";
    const int scale = std::max(1, h / 180);
    std::string chars = text;
    const int textWidth = stb_easy_font_width(chars.data()) * scale;
    const int textHeight = stb_easy_font_height(chars.data()) * scale;
    drawText(text, (w - textWidth) / 2, barY - barHeight / 2 - textHeight, scale, h, {0.85f, 0.85f, 0.85f});
}

// Stops at the first mistake with `error` set and returns false; options read before it stay
// changed. Arguments it does not know go to `rest` in their order, for the caller to judge.
bool parseWindowedArgs(const std::vector<std::string>& args, WindowedRunOptions& options,
                       std::vector<std::string>& rest, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* flag, std::string& out) {
            if (i + 1 >= args.size()) {
                error = std::string(flag) + " needs a value";
                return false;
            }
            // Moves the loop's index on, so the value is not read again as a flag. Whatever
            // follows is taken, even if it starts with dashes.
            out = args[++i];
            return true;
        };
        auto number = [&](const char* flag, int& out, int minimum) {
            std::string text;
            if (!value(flag, text)) return false;
            if (!parseInt(text, out) || out < minimum) {
                error = std::string(flag) + ": '" + text + "' is not a whole number of at least " + std::to_string(minimum);
                return false;
            }
            return true;
        };
        if (a == "--gles") {
            options.window.api = GraphicsApi::OpenGLES30;
        } else if (a == "--fullscreen") {
            options.window.fullscreen = true;
        } else if (a == "--screenshot") {
            if (!value("--screenshot", options.screenshotPath)) return false;
        } else if (a == "--frames") {
            if (!number("--frames", options.frames, 1)) return false;
        } else if (a == "--width") {
            if (!number("--width", options.window.width, 1)) return false;
        } else if (a == "--height") {
            if (!number("--height", options.window.height, 1)) return false;
        } else {
            rest.push_back(a);
        }
    }
    // Checked after the loop so that the two flags may come in either order.
    if (!options.screenshotPath.empty() && options.frames == 0) {
        error = "--screenshot needs --frames N (the frame to write)";
        return false;
    }
    return true;
}

// Returns 0 after a normal end, and 1 when the window cannot open or the screenshot cannot be
// written.
int runWindowed(World& world, const WindowedRunOptions& options, const std::function<void(World&)>& beforeFirstFrame) {
    WindowSettings settings = options.window;
    bool capturing = !options.screenshotPath.empty();
    if (capturing) {
        settings.hidden = true;  // nobody needs to see a capture run
        settings.vsync = false;
    }
    // Both the window option and the quality setting must want vsync; either one can turn it off.
    settings.vsync = settings.vsync && QualitySettings::current().vSyncCount() > 0;
    std::string error;
    std::unique_ptr<Window> window = Window::create(settings, &error);
    if (!window) {
        std::cerr << "cannot open a window: " << error << "\n";
        return 1;
    }
    // Set before any world code runs, so that beforeFirstFrame already sees the size the window
    // really got.
    Screen::setSize(window->width(), window->height());
    Screen::setFullScreen(window->fullscreen());
    world.makeCurrent();

    LoadingScreen loading(*window);
    CurrentLoadingScreen currentLoading(&loading);

    // Declared after the window, so it is destroyed while the window still exists.
    FrameRenderer renderer;
    RenderSystem& system = world.system<RenderSystem>();
    system.attach(&renderer);
    AttachGuard guard{system};
    Input& input = world.system<Input>();
    input.enableGamepads();
    // Runs with the renderer attached and the loading screen current, so long loading here can
    // show progress.
    if (beforeFirstFrame) beforeFirstFrame(world);

    EventPump pump;
    int vsync = QualitySettings::current().vSyncCount();
    // Read after the loading, so the first frame's step does not contain the time that took.
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    for (int frame = 1;; ++frame) {
        if (!pump.pump(*window, &input)) break;
        // World code only changes the wish in Screen; the window follows here, between two frames.
        if (Screen::fullScreen() != window->fullscreen()) window->setFullscreen(Screen::fullScreen());
        // Follows changes of the quality setting while running. A capture run ignores them and
        // stays unsynchronised.
        if (QualitySettings::current().vSyncCount() != vsync && !capturing) {
            vsync = QualitySettings::current().vSyncCount();
            window->setSwapInterval(vsync);
        }
        Uint64 now = SDL_GetPerformanceCounter();
        // A run with a frame count uses a fixed step, so its result does not depend on the
        // machine's speed: 120 frames are always 2 seconds of world time.
        float dt = options.frames > 0 ? 1.0f / 60.0f : static_cast<float>(static_cast<double>(now - last) / frequency);
        last = now;
        if (options.beforeFrame) options.beforeFrame(world, dt);
        world.runFrame(dt);
        const bool quit = options.quitRequested && options.quitRequested();
        // A quit request ends the run after this frame, not at once, so the frame is still shown
        // and a capture is still written.
        bool lastFrame = quit || (options.frames > 0 && frame >= options.frames);
        if (lastFrame && capturing) {
            // The back buffer is only defined until the swap.
            std::vector<uint8_t> pixels = renderer.readBackBuffer();
            if (!writePng(options.screenshotPath, pixels, renderer.width(), renderer.height())) {
                std::cerr << "cannot write screenshot " << options.screenshotPath << "\n";
                return 1;
            }
        }
        window->swap();
        if (lastFrame) break;
    }
    return 0;
}

}  // namespace zz
