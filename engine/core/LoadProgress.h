#pragma once
// How far the long work of a world has come, as one fraction that only grows from 0 to 1: a
// scene load (reading the file, loading its models, building its objects, their start-up,
// then the navigation bake of its first frame), or a bake on its own. The window's loading bar
// and the headless runner's progress lines show it. The scene manager and the navigation
// report into it; it knows neither.
#include "engine/core/WorldSystem.h"
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace zz {

class LoadProgress : public WorldSystem {
public:
    enum class Stage { Reading, Models, Objects, Starting, Navigation };
    static constexpr int kStages = 5;
    // Told the label and the whole fraction done at every change.
    using Listener = std::function<void(std::string_view label, float fraction)>;

    explicit LoadProgress(World& world);

    // A scene load starts (at 0): `what` names it in the label ("Loading <what>").
    void begin(const std::string& what);
    // The fraction done of one stage; earlier stages count as done. Never moves back.
    void report(Stage stage, float fractionOfStage);
    // The load is over (at 1).
    void finish();
    // The load failed: over, without reaching 1.
    void abandon();
    // A navigation bake's fraction done: inside a load its last stage, else a bake of its own,
    // over when it reaches 1.
    void reportBake(float fraction);

    bool active() const { return _active; }
    float fraction() const { return _fraction; }
    Stage stage() const { return _stage; }
    const std::string& label() const { return _label; }

    // With no listener, work that has run more than a second writes "<label>: N%" to
    // standard error, a line for each tenth.
    void setListener(Listener listener) { _listener = std::move(listener); }
    const Listener& listener() const { return _listener; }
    // Seconds for the headless lines' one-second wait; by default the steady clock (tests
    // hand in their own).
    void setClock(std::function<double()> clock) { _clock = std::move(clock); }

    // Each stage's share of a load, from the level's measured load in a fresh process (models
    // read from disk, cold navigation cache).
    static const std::array<float, kStages>& stageWeights();

private:
    // At 0 of a new piece of work, the clock of its headless lines restarted.
    void restart(bool ownBake, Stage stage, std::string label);
    void moveTo(Stage stage, float fraction, const std::string& label);
    void tell();

    double now() const;

    Listener _listener;
    std::function<double()> _clock;
    bool _active = false;
    bool _ownBake = false;  // a bake outside any load
    std::string _what;
    std::string _label;
    Stage _stage = Stage::Reading;
    float _fraction = 0.0f;
    double _startedAt = 0.0;
    int _lastTenth = -1;
};

}  // namespace zz
