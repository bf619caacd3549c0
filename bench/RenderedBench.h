#pragma once
// What the rendered benchmarks share: the hidden window they draw in, and our own CPU time per
// drawn frame as the renderer's statistics give it.
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/FrameStats.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace zz::bench {

// A hidden 1280 x 720 window without vsync, the screen sized to it; null with the reason in
// `error`.
inline std::unique_ptr<Window> openHiddenWindow(std::string& error, GraphicsApi api = GraphicsApi::OpenGL33) {
    WindowSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.hidden = true;
    settings.vsync = false;
    settings.api = api;
    auto window = Window::create(settings, &error);
    if (window) Screen::setSize(window->width(), window->height());
    return window;
}

// The mean over the frames added of the render phase ("cpuMs") and of the gathering and
// culling before it ("prepareMs").
class FrameCpuTimes {
public:
    void add(const FrameStats& s) {
        _cpu += s.cpuMs;
        _prepare += s.cpuPrepareMs;
        ++_frames;
    }
    void writeCounters(benchmark::State& state) const {
        state.counters["cpuMs"] = _frames ? _cpu / _frames : 0.0;
        state.counters["prepareMs"] = _frames ? _prepare / _frames : 0.0;
    }

private:
    double _cpu = 0.0, _prepare = 0.0;
    int _frames = 0;
};

}  // namespace zz::bench
