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

#include <charconv>
#include <iostream>

namespace zz {
namespace {

bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Detaches the renderer from the world however the run ends.
struct AttachGuard {
    RenderSystem& system;
    ~AttachGuard() { system.attach(nullptr); }
};

}  // namespace

bool parseWindowedArgs(const std::vector<std::string>& args, WindowedRunOptions& options,
                       std::vector<std::string>& rest, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* flag, std::string& out) {
            if (i + 1 >= args.size()) {
                error = std::string(flag) + " needs a value";
                return false;
            }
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
    if (!options.screenshotPath.empty() && options.frames == 0) {
        error = "--screenshot needs --frames N (the frame to write)";
        return false;
    }
    return true;
}

int runWindowed(World& world, const WindowedRunOptions& options, const std::function<void(World&)>& beforeFirstFrame) {
    WindowSettings settings = options.window;
    bool capturing = !options.screenshotPath.empty();
    if (capturing) {
        settings.hidden = true;  // nobody needs to see a capture run
        settings.vsync = false;
    }
    settings.vsync = settings.vsync && QualitySettings::current().vSyncCount() > 0;
    std::string error;
    std::unique_ptr<Window> window = Window::create(settings, &error);
    if (!window) {
        std::cerr << "cannot open a window: " << error << "\n";
        return 1;
    }
    Screen::setSize(window->width(), window->height());
    Screen::setFullScreen(window->fullscreen());
    world.makeCurrent();

    FrameRenderer renderer;
    RenderSystem& system = world.system<RenderSystem>();
    system.attach(&renderer);
    AttachGuard guard{system};
    Input& input = world.system<Input>();
    input.enableGamepads();
    if (beforeFirstFrame) beforeFirstFrame(world);

    EventPump pump;
    int vsync = QualitySettings::current().vSyncCount();
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    for (int frame = 1;; ++frame) {
        if (!pump.pump(*window, &input)) break;
        if (Screen::fullScreen() != window->fullscreen()) window->setFullscreen(Screen::fullScreen());
        if (QualitySettings::current().vSyncCount() != vsync && !capturing) {
            vsync = QualitySettings::current().vSyncCount();
            window->setSwapInterval(vsync);
        }
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = options.frames > 0 ? 1.0f / 60.0f : static_cast<float>(static_cast<double>(now - last) / frequency);
        last = now;
        world.runFrame(dt);
        bool lastFrame = options.frames > 0 && frame >= options.frames;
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
