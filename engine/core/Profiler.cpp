/*
 * Collects scope times per stage and turns them into per-frame statistics. Scopes add to the
 * s_frame and s_calls slots of their stage id; endFrame() folds those into running totals and a
 * ring of per-frame samples, then clears them. rows() takes means from the totals and the maximum
 * and percentile from the rings, and table() prints the rows. A stage id indexes both the static
 * arrays and the stage list, so stages are never removed or reordered.
 */
#include "engine/core/Profiler.h"
#include <algorithm>
#include <cstdio>
#include <memory>

namespace zz {

bool Profiler::s_enabled = false;
// Number of scopes currently open per stage; only the change from 0 to 1 starts the clock, and
// only the return to 0 adds time.
int Profiler::s_open[kMaxStages] = {};
int64_t Profiler::s_started[kMaxStages] = {};
int64_t Profiler::s_frame[kMaxStages] = {};
int64_t Profiler::s_calls[kMaxStages] = {};

namespace {

struct KnownStage {
    const char* name;
    int depth;
};

// The stages of one frame in the order they run, indented under the stage that holds them.
// "AI" runs inside both the physics steps and the updates and is shown on its own.
constexpr KnownStage kFrameStages[] = {
    {"Frame", 0},
    {"Physics steps", 1},
    {"Per-step updates", 2},
    {"Physics simulation", 2},
    {"Trigger callbacks", 2},
    {"Collision callbacks", 2},
    {"Updates", 1},
    {"Routines", 1},
    {"Animation", 1},
    {"Navigation", 1},
    {"After-update", 1},
    {"Culling", 1},
    {"Rendering", 1},
    {"Audio", 1},
    {"UI", 1},
    {"Destruction", 1},
    {"Frame end", 1},
    {"AI", 0},
};

struct Stage {
    std::string name;
    int depth = 0;
    int64_t totalNs = 0;
    int64_t calls = 0;
    std::unique_ptr<float[]> history;  // milliseconds per frame, a ring of kHistory
};

// `frames` counts completed outer frames since the last reset and also picks the ring slot;
// `frameDepth` counts frames begun but not ended.
struct State {
    std::vector<Stage> stages;
    int64_t frames = 0;
    int frameDepth = 0;
    State() {
        for (const KnownStage& k : kFrameStages) stages.push_back({k.name, k.depth, 0, 0, nullptr});
    }
};

// Built on first use, so a stage id can be requested even during another file's static
// initialisation.
State& state() {
    static State s;
    return s;
}

int frameStage() {
    static const int id = Profiler::stage("Frame");
    return id;
}

// Reorders `samples`. The index is q times the count, rounded down: 250 samples at 0.99 give
// 247.5, so index 247, the third largest. The clamp covers q = 1.
double percentile(std::vector<float>& samples, double q) {
    if (samples.empty()) return 0.0;
    const size_t k = std::min(samples.size() - 1, static_cast<size_t>(q * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
    return samples[k];
}

}  // namespace

void Profiler::setEnabled(bool on) {
    if (on && !s_enabled) reset();
    s_enabled = on;
}

// Stages and their ids survive, because ZZ_PROFILE_SCOPE caches ids in statics. The rings need no
// clearing: with `frames` back at 0, rows() reads only slots endFrame() has written since.
void Profiler::reset() {
    State& s = state();
    for (Stage& st : s.stages) {
        st.totalNs = 0;
        st.calls = 0;
    }
    s.frames = 0;
    s.frameDepth = 0;
    // A scope open now closes later and finds its stage closed: it is ignored.
    std::fill(std::begin(s_open), std::end(s_open), 0);
    std::fill(std::begin(s_frame), std::end(s_frame), 0);
    std::fill(std::begin(s_calls), std::end(s_calls), 0);
}

int Profiler::stage(std::string_view name) {
    State& s = state();
    for (size_t i = 0; i < s.stages.size(); ++i)
        if (s.stages[i].name == name) return static_cast<int>(i);
    if (s.stages.size() >= static_cast<size_t>(kMaxStages)) {
        // Out of room: the last stage takes every later name, so nothing is lost from the frame.
        return kMaxStages - 1;
    }
    // A name outside the frame table is shown one level deep. The 18 known stages leave room for
    // 30 of these.
    s.stages.push_back({std::string(name), 1, 0, 0, nullptr});
    return static_cast<int>(s.stages.size() - 1);
}

// Throws std::out_of_range for an unknown id. The reference may dangle once stage() adds another
// stage, so copy the name to keep it.
const std::string& Profiler::stageName(int id) { return state().stages.at(static_cast<size_t>(id)).name; }

void Profiler::beginFrame() {
    if (!s_enabled) return;
    State& s = state();
    // A frame run inside a frame belongs to the outer one.
    if (s.frameDepth++ == 0) open(frameStage());
}

void Profiler::endFrame() {
    State& s = state();
    // The decrement happens only when a frame is open, so an end whose begin came before profiling
    // was switched on is ignored. An inner frame takes the depth from 2 to 1 and returns here.
    if (!s_enabled || s.frameDepth == 0 || --s.frameDepth > 0) return;
    // Must precede the loop, which reads the frame's own time from s_frame like that of the other
    // stages.
    close(frameStage());
    const size_t slot = static_cast<size_t>(s.frames % kHistory);
    for (size_t i = 0; i < s.stages.size(); ++i) {
        Stage& st = s.stages[i];
        const int64_t ns = s_frame[i];
        st.totalNs += ns;
        st.calls += s_calls[i];
        // A ring is 65536 floats, 256 KiB, so a stage gets one only when it first takes time. The
        // zero fill stands for the earlier frames in which it did not run.
        if (ns != 0 && !st.history) {
            st.history = std::make_unique<float[]>(kHistory);
            std::fill(st.history.get(), st.history.get() + kHistory, 0.0f);
        }
        // Written even when `ns` is 0, otherwise an old sample would remain in the slot after the
        // ring wraps. Nanoseconds become milliseconds: 2500000 is stored as 2.5.
        if (st.history) st.history[slot] = static_cast<float>(static_cast<double>(ns) * 1e-6);
        s_frame[i] = 0;
        s_calls[i] = 0;
    }
    ++s.frames;
}

int64_t Profiler::framesRecorded() { return state().frames; }

std::vector<Profiler::Row> Profiler::rows(int window) {
    State& s = state();
    std::vector<Row> out;
    if (s.frames == 0) return out;
    const int64_t kept = std::min<int64_t>(s.frames, kHistory);
    // A window larger than the kept history is cut to it; zero or a negative value means all kept
    // frames.
    const int64_t n = window > 0 ? std::min<int64_t>(kept, window) : kept;
    std::vector<float> samples;
    for (const Stage& st : s.stages) {
        if (!st.history) continue;
        Row r;
        r.name = st.name;
        r.depth = st.depth;
        r.meanMs = static_cast<double>(st.totalNs) * 1e-6 / static_cast<double>(s.frames);
        r.callsPerFrame = static_cast<double>(st.calls) / static_cast<double>(s.frames);
        samples.clear();
        // Walks the latest n frame numbers and wraps each into the ring: frame 65536 is in slot 0.
        for (int64_t f = s.frames - n; f < s.frames; ++f) samples.push_back(st.history[static_cast<size_t>(f % kHistory)]);
        r.maxMs = samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
        r.p99Ms = percentile(samples, 0.99);
        out.push_back(std::move(r));
    }
    return out;
}

std::string Profiler::table(int window) {
    const int64_t frames = framesRecorded();
    const int64_t kept = std::min<int64_t>(frames, kHistory);
    // Same clamping as in rows(), repeated so the heading states the number of frames really used.
    const int64_t n = window > 0 ? std::min<int64_t>(kept, window) : kept;
    char line[160];
    std::snprintf(line, sizeof line, "Profile: %lld frames (99th percentile and maximum over the last %lld)\n",
                  static_cast<long long>(frames), static_cast<long long>(n));
    std::string out = line;
    std::snprintf(line, sizeof line, "%-30s %10s %10s %10s %9s\n", "stage", "mean ms", "p99 ms", "max ms", "calls");
    out += line;
    for (const Row& r : rows(window)) {
        const std::string name = std::string(static_cast<size_t>(r.depth) * 2, ' ') + r.name;
        // snprintf cuts a row that exceeds the buffer, so a very long stage name shortens its line
        // instead of overrunning.
        std::snprintf(line, sizeof line, "%-30s %10.3f %10.3f %10.3f %9.1f\n", name.c_str(), r.meanMs, r.p99Ms, r.maxMs,
                      r.callsPerFrame);
        out += line;
    }
    return out;
}

}  // namespace zz
