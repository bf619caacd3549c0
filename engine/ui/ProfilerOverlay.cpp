/*
 * Shows a table of profiler timings at the top right of the screen while switched on. beginFrame()
 * reads the toggle, and endGui() draws the rows that lines() formats, using GUI calls that need
 * the pass to be running. Showing the table turns the profiler on, and hiding it turns the
 * profiler off only if it was off before.
 */
#include "engine/ui/ProfilerOverlay.h"
#include "engine/core/Profiler.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/GUI.h"
#include "engine/ui/UiSystem.h"
#include <cstdio>

namespace zz {

ProfilerOverlay::ProfilerOverlay(World& world) : WorldSystem(world), _key(KeyCode::fromName("f4").value_or(KeyCode())) {}

void ProfilerOverlay::setVisible(bool on) {
    // Without this return, a second setVisible(true) would record the profiler as already on, and
    // hiding would then leave it running.
    if (on == _visible) return;
    _visible = on;
    if (on) {
        _profilerWasOn = Profiler::enabled();
        Profiler::setEnabled(true);
    } else if (!_profilerWasOn) {
        Profiler::setEnabled(false);
    }
}

void ProfilerOverlay::beginFrame() {
    // A default KeyCode means the key name was not found; the button still toggles.
    if ((_key != KeyCode() && Input::getKeyDown(_key)) || Input::getButtonDown(kButton)) toggle();
}

std::vector<std::string> ProfilerOverlay::lines() const {
    std::vector<std::string> out;
    const std::vector<Profiler::Row> rows = Profiler::rows(kWindow);
    // Shares are relative to the "Frame" row: 4 ms of a 16 ms frame is 25%. Without that row they
    // show as 0.
    double frame = 0.0;
    for (const Profiler::Row& r : rows)
        if (r.name == "Frame") frame = r.meanMs;
    char line[128];
    std::snprintf(line, sizeof line, "%-24s %8s %8s %6s", "stage (last 2 s)", "mean ms", "p99 ms", "share");
    out.emplace_back(line);
    for (const Profiler::Row& r : rows) {
        // Two spaces for each level of depth show the nesting.
        const std::string name = std::string(static_cast<size_t>(r.depth) * 2, ' ') + r.name;
        const double share = frame > 0.0 ? 100.0 * r.meanMs / frame : 0.0;
        std::snprintf(line, sizeof line, "%-24s %8.3f %8.3f %5.1f%%", name.c_str(), r.meanMs, r.p99Ms, share);
        out.emplace_back(line);
    }
    return out;
}

void ProfilerOverlay::endGui() {
    if (!_visible) return;
    UiSystem* ui = world().findSystem<UiSystem>();
    if (!ui || !ui->inPass()) return;
    const std::vector<std::string> text = lines();
    constexpr float kLine = 16.0f, kWidth = 430.0f;
    const float x = GUI::screenWidth() - kWidth - 10.0f, y = 10.0f;
    // The columns are lined up with spaces: a face whose letters are all one width.
    static const GUIStyle mono = [] {
        GUIStyle s = GUIStyle::label();
        s.font = "fonts/DejaVuSansMono.ttf";
        return s;
    }();
    // Ten lines give a height of 168, leaving 4 pixels above and below the text.
    GUI::box(Rect{x, y, kWidth, kLine * static_cast<float>(text.size()) + 8.0f});
    for (size_t i = 0; i < text.size(); ++i)
        GUI::label(Rect{x + 6.0f, y + 4.0f + kLine * static_cast<float>(i), kWidth - 12.0f, kLine}, text[i], mono);
}

}  // namespace zz
