/*
 * Turns reports from separate stages of work into one fraction and label. A load runs from begin()
 * through report() to finish() or abandon(); reportBake() either feeds the load's last stage or
 * runs a piece of work of its own. Changes pass through tell(), which calls the listener or prints
 * throttled lines.
 */
#include "engine/core/LoadProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace zz {
namespace {

constexpr float kAlmostDone = 0.99f;

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char* stageWord(LoadProgress::Stage s) {
    switch (s) {
        case LoadProgress::Stage::Reading: return "reading";
        case LoadProgress::Stage::Models: return "models";
        case LoadProgress::Stage::Objects: return "objects";
        case LoadProgress::Stage::Starting: return "starting";
        case LoadProgress::Stage::Navigation: return "navigation";
    }
    return "";
}

}  // namespace

LoadProgress::LoadProgress(World& world) : WorldSystem(world) {}

double LoadProgress::now() const { return _clock ? _clock() : nowSeconds(); }

// Indexed by the Stage enum's values, so the order must match it. The weights add up to 1.
const std::array<float, LoadProgress::kStages>& LoadProgress::stageWeights() {
    static const std::array<float, kStages> weights = {0.02f, 0.40f, 0.36f, 0.05f, 0.17f};
    return weights;
}

// Tells nobody: begin() does that itself, while a bake waits for its first progress above 0.
void LoadProgress::restart(bool ownBake, Stage stage, std::string label) {
    _active = true;
    _ownBake = ownBake;
    _stage = stage;
    _fraction = 0.0f;
    _startedAt = now();
    _lastTenth = -1;
    _label = std::move(label);
}

void LoadProgress::begin(const std::string& what) {
    _what = what;
    restart(false, Stage::Reading, "Loading " + what);
    tell();
}

// Adds the full weights of the earlier stages to the done part of this one: Objects at 0.5 gives
// 0.02 + 0.40 + 0.36 * 0.5 = 0.60. Ignored while a bake runs on its own.
void LoadProgress::report(Stage stage, float fractionOfStage) {
    if (!_active || _ownBake) return;
    const auto& w = stageWeights();
    const int index = static_cast<int>(stage);
    float base = 0.0f;
    for (int i = 0; i < index; ++i) base += w[static_cast<size_t>(i)];
    // Only finish() fills the bar: the last stage's end is not yet the end of the load.
    const float f = std::min(base + w[static_cast<size_t>(index)] * std::clamp(fractionOfStage, 0.0f, 1.0f), kAlmostDone);
    const std::string label = stage == Stage::Navigation ? std::string("Baking navigation mesh")
                                                         : "Loading " + _what + " (" + stageWord(stage) + ")";
    // A late report from an earlier stage keeps the current stage and label, so it cannot turn the
    // display back.
    moveTo(std::max(stage, _stage), f, stage < _stage ? _label : label);
}

void LoadProgress::moveTo(Stage stage, float fraction, const std::string& label) {
    fraction = std::min(fraction, 1.0f);
    // A new label alone is still worth telling; the fraction then stays at its highest value.
    if (fraction <= _fraction && label == _label) return;
    _stage = stage;
    _fraction = std::max(_fraction, fraction);
    _label = label;
    tell();
}

void LoadProgress::finish() {
    if (!_active) return;
    _fraction = 1.0f;
    tell();
    // Cleared after tell(), so a listener still sees the work as active when it gets the final 1.
    _active = false;
    _ownBake = false;
}

void LoadProgress::abandon() {
    _active = false;
    _ownBake = false;
}

void LoadProgress::reportBake(float fraction) {
    if (!_active) {
        // A bake of its own (the geometry changed during play, or a tool asked for one).
        restart(true, Stage::Navigation, "Baking navigation mesh");
    }
    if (_ownBake) {
        if (fraction > _fraction) {
            _fraction = std::min(fraction, 1.0f);
            tell();
        }
        if (fraction >= 1.0f) _active = _ownBake = false;
        return;
    }
    report(Stage::Navigation, fraction);
}

void LoadProgress::tell() {
    if (_listener) {
        _listener(_label, _fraction);
        return;
    }
    // Headless: quiet for short work, then a line per tenth.
    if (now() - _startedAt < 1.0) return;
    // 0.57 falls in tenth 5 and prints as 57%; further reports below 0.6 stay silent. The starting
    // value of -1 lets tenth 0 print too.
    const int tenth = static_cast<int>(_fraction * 10.0f);
    if (tenth == _lastTenth) return;
    _lastTenth = tenth;
    const std::string head = _ownBake ? _label : "Loading " + _what;
    std::fprintf(stderr, "%s: %ld%%\n", head.c_str(), std::lround(_fraction * 100.0f));
}

}  // namespace zz
