#pragma once
// Where the time of a frame goes: scoped timers around the stages of the frame (physics
// steps, trigger callbacks, updates, animation, AI, UI, rendering, audio...), summed per frame,
// with each stage's mean and 99th percentile per frame over the frames recorded.
//
// Off by default, and then a timer costs one test of a flag. The world marks frame
// boundaries; anything may open a scope:
//
//     ZZ_PROFILE_SCOPE("Animation");
//
// A stage opened again while it is already open (a frame run inside a frame, a scope in a
// callback of itself) counts once, from its outer scope. Stages nest freely: a stage's time
// includes the stages opened inside it. One thread, like the rest of the engine.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Profiler {
public:
    static constexpr int kMaxStages = 48;
    // Frames whose samples are kept for the percentiles; means count every frame.
    static constexpr int kHistory = 1 << 16;

    struct Row {
        std::string name;
        int depth = 0;         // indentation of the stage under the one it usually runs in
        double meanMs = 0.0;   // per frame, over every frame recorded
        double p99Ms = 0.0;    // per frame, over the latest frames kept
        double maxMs = 0.0;    // per frame, over the latest frames kept
        double callsPerFrame = 0.0;
    };

    static bool enabled() { return s_enabled; }
    // Switching on starts a fresh record.
    static void setEnabled(bool on);
    static void reset();

    // The id of a stage by name, made on first use. The stages of the frame are known in
    // advance, in frame order; others follow in the order they were first used.
    static int stage(std::string_view name);
    static const std::string& stageName(int id);

    // Called by the world around each frame.
    static void beginFrame();
    static void endFrame();
    static int64_t framesRecorded();

    // The stages that took any time, in stage order; `window` limits the percentile and
    // maximum to the latest frames (0: every frame kept).
    static std::vector<Row> rows(int window = 0);
    // The rows as a table of plain text, one line per stage under a heading.
    static std::string table(int window = 0);

    // Used by ProfileScope.
    static void open(int id) {
        if (s_open[id]++ == 0) s_started[id] = now();
    }
    static void close(int id) {
        if (s_open[id] > 0 && --s_open[id] == 0) {
            s_frame[id] += now() - s_started[id];
            ++s_calls[id];
        }
    }

private:
    static int64_t now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static bool s_enabled;
    static int s_open[kMaxStages];
    static int64_t s_started[kMaxStages];
    static int64_t s_frame[kMaxStages];
    static int64_t s_calls[kMaxStages];
};

// Times its own lifetime into a stage while the profiler is on.
class ProfileScope {
public:
    explicit ProfileScope(int stage) : _stage(Profiler::enabled() ? stage : -1) {
        if (_stage >= 0) Profiler::open(_stage);
    }
    ~ProfileScope() {
        if (_stage >= 0) Profiler::close(_stage);
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    int _stage;
};

}  // namespace zz

#define ZZ_PROFILE_CONCAT2(a, b) a##b
#define ZZ_PROFILE_CONCAT(a, b) ZZ_PROFILE_CONCAT2(a, b)
// A timer for the rest of the enclosing block, into the stage named by a string literal.
#define ZZ_PROFILE_SCOPE(name)                                                                  \
    static const int ZZ_PROFILE_CONCAT(zzProfileStage, __LINE__) = ::zz::Profiler::stage(name); \
    const ::zz::ProfileScope ZZ_PROFILE_CONCAT(zzProfileScope, __LINE__)(ZZ_PROFILE_CONCAT(zzProfileStage, __LINE__))
