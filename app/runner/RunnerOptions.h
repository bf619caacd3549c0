#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zz::app {

// A command line the runner cannot act on; the message is the one line shown to the user.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// zazaredu [--headless] [--scene NAME|INDEX] [--frames N | --seconds S] [--dt SECONDS] [--seed N]
//          [--input FILE] [--prefs FILE] [--report FILE] [--dump NAME]... [--ai-debug] [--summary]
//          [--profile] [--record FILE | --replay FILE] [--autoplay]
//          [window flags]
struct RunnerOptions {
    bool headless = false;
    std::string scene;               // a build-list name or index; empty: index 0
    std::optional<int64_t> frames;
    std::optional<double> seconds;   // game time
    double dt = 1.0 / 60.0;          // frame time
    std::optional<uint64_t> seed;
    std::string inputFile;
    std::string prefsFile;
    std::string reportFile;
    std::vector<std::string> dumps;
    std::string recordFile;          // what the input layer produced, written at the end of the run
    std::string replayFile;          // a recording played back headless (implies --headless)
    bool aiDebug = false;            // the AI debugger overlay shown, state switches logged
    bool summary = false;            // a few readable lines on standard output at the end
    bool profile = false;            // time the stages of every frame; headless: a table at the end
    bool autoplay = false;           // a bot plays through the input layer; its result line ends the run
    // Flags the runner does not know, in order; the windowed mode takes its own from these.
    std::vector<std::string> rest;

    // Frames a headless run lasts when neither --frames nor --seconds is given.
    static constexpr int64_t kDefaultFrames = 600;

    // Throws UsageError for an unknown flag (headless), a missing or bad value, or
    // --frames together with --seconds.
    static RunnerOptions parse(const std::vector<std::string>& args);
    static const char* usage();
};

}  // namespace zz::app
