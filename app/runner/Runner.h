#pragma once
#include "app/runner/InputRecording.h"
#include "app/runner/InputScript.h"
#include "app/runner/RunnerOptions.h"
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <optional>
#include <string>

namespace zz {
class World;
}

namespace zz::app {

// One run of the game: sets up the world from the options, loads the first scene, then runs
// frames headless (or hands the world to the window loop) and reports.
class Runner {
public:
    explicit Runner(RunnerOptions options);
    ~Runner();

    // Everything that can be wrong with the command line or its files is found here, before
    // the first frame: throws UsageError with the one line to show.
    void prepare();

    // Runs the frames the options ask for (or the recording's), then finish(); returns the exit
    // status.
    int runHeadless();
    // The end of a headless or windowed run: the summary, the report, and for a recorded or
    // replayed run the world's state hash on standard output, the recording written or the
    // replay checked against it. Returns `status`, or 2 when a file cannot be written, or 1
    // when a replay ended in another state than its recording.
    int finish(int status = 0);
    int64_t framesRun() const { return _frames; }

    // Feeds the input script's events due by the end of a coming frame of `dt` seconds (no
    // script: nothing); the windowed game calls it before each of its frames too.
    void applyInput(float dt);

    // Log lines a windowed game keeps in memory (the headless report keeps them all).
    static constexpr size_t kWindowedLogLines = 2000;

    // The run's report: scene, frames, game time, log lines, preferences and dumped objects.
    nlohmann::json report() const;

    World& world() { return *_world; }
    const RunnerOptions& options() const { return _options; }

private:
    void loadFirstScene();
    bool finished() const;
    void prepareReplay();
    void startRecording();
    int finishRecordOrReplay();

    RunnerOptions _options;
    std::unique_ptr<World> _world;
    std::optional<InputScript> _script;
    std::optional<InputRecording> _replay;     // played back, frame by frame
    std::optional<InputRecording> _recording;  // being recorded
    int64_t _frames = 0;
    double _startRealTime = 0.0;
};

}  // namespace zz::app
