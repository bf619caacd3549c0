#pragma once
// The profiler on screen: a panel in the top-right corner with each stage of the frame, its
// mean and 99th percentile over the last couple of seconds and its share of the frame. A key
// (F4 by default) or the virtual button "Profiler" (bound to F4 in the shipped bindings and
// carried by the player's touch layout as a small "ms" button) shows and hides it; showing it switches the profiler on, hiding it switches it off again unless
// something else (the runner's --profile) had it on. Reach it with
// `world.system<ProfilerOverlay>()`; a world without it has no toggle at all.
#include "engine/core/WorldSystem.h"
#include "engine/input/KeyCode.h"
#include <string>
#include <vector>

namespace zz {

class ProfilerOverlay final : public WorldSystem {
public:
    explicit ProfilerOverlay(World& world);

    // Just before the UI pass closes, over everything else it drew.
    int order() const override { return 999; }
    void beginFrame() override;
    void endGui() override;

    bool visible() const { return _visible; }
    void setVisible(bool on);
    void toggle() { setVisible(!_visible); }
    // Frames the panel's figures cover.
    static constexpr int kWindow = 120;
    static constexpr const char* kButton = "Profiler";

    void setToggleKey(KeyCode key) { _key = key; }
    // The panel's text, line by line (the heading first).
    std::vector<std::string> lines() const;

private:
    bool _visible = false;
    bool _profilerWasOn = false;
    KeyCode _key;
};

}  // namespace zz
