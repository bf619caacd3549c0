// zazaredu: the game. With --headless it runs a scene without window or sound device for a
// fixed number of frames or game seconds and can write a report; without it, it opens a window.
#include "app/runner/Runner.h"
#include "app/runner/RunnerOptions.h"
#include "app/runner/WindowedGame.h"
#include "engine/render/WindowedRun.h"
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "zazaredu: %s\n", message.c_str());
    return 2;
}

int runWindowed(zz::app::Runner& runner, const zz::app::RunnerOptions& options) {
    std::vector<std::string> windowArgs = options.rest;
    if (options.frames) {
        windowArgs.push_back("--frames");
        windowArgs.push_back(std::to_string(*options.frames));
    }
    zz::WindowedRunOptions windowed;
    std::vector<std::string> rest;
    std::string error;
    if (!zz::parseWindowedArgs(windowArgs, windowed, rest, error)) return fail(error);
    if (!rest.empty()) return fail("unknown flag '" + rest.front() + "'");
    if (!options.reportFile.empty() || !options.dumps.empty() || options.seconds || options.summary)
        return fail("--report, --dump, --seconds and --summary need --headless");
    runner.prepare();
    // Scripted input plays in a window too, so a capture can show a fight, a pause or the end.
    windowed.beforeFrame = [&runner](zz::World&, float dt) { runner.applyInput(dt); };
    const int status = zz::app::runWindowedGame(runner.world(), windowed);
    return runner.finish(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(zz::app::RunnerOptions::usage(), stdout);
            return 0;
        }
    try {
        zz::app::RunnerOptions options = zz::app::RunnerOptions::parse(args);
        zz::app::Runner runner(options);
        if (!options.headless) return runWindowed(runner, options);
        runner.prepare();
        return runner.runHeadless();
    } catch (const zz::app::UsageError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zazaredu: stopped by an error: %s\n", e.what());
        return 1;
    }
}
