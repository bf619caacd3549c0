/*
 * Holds the log's lines and settings in one function-local state, which write() trims, appends to
 * and echoes.
 */
#include "engine/core/Log.h"
#include <cstddef>
#include <cstdio>

namespace zz {

namespace {
struct LogState {
    std::vector<std::string> lines;
    bool echo = false;
    size_t kept = 0;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void Log::write(std::string_view line) {
    auto& s = state();
    // With 100 kept, the write that finds 200 lines drops the oldest 101, leaving 99, and its own
    // line makes 100.
    if (s.kept > 0 && s.lines.size() >= 2 * s.kept)
        s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(s.lines.size() - s.kept + 1));
    s.lines.emplace_back(line);
    if (s.echo) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

const std::vector<std::string>& Log::lines() { return state().lines; }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool echo) { state().echo = echo; }
void Log::setKeptLines(size_t lines) { state().kept = lines; }
size_t Log::keptLines() { return state().kept; }

}  // namespace zz
