#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// The development log: plain lines without levels. Lines are kept for the run's report
// and echoed to standard output when asked. A long windowed game keeps only a window of the
// latest lines (its report is the echo); by default every line is kept.
class Log {
public:
    static void write(std::string_view line);
    static const std::vector<std::string>& lines();
    static void clear();
    static void setEcho(bool echo);
    // Keeps at least the latest `lines` lines and never more than twice as many (older ones
    // go in batches, so a line costs the same however long the game runs); 0 keeps all.
    static void setKeptLines(size_t lines);
    static size_t keptLines();
};

inline void log(std::string_view line) { Log::write(line); }

}  // namespace zz
