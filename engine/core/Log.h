#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zz {

// The development log: plain lines without levels. Lines are kept for the run's report
// and echoed to standard output when asked.
class Log {
public:
    static void write(std::string_view line);
    static const std::vector<std::string>& lines();
    static void clear();
    static void setEcho(bool echo);
};

inline void log(std::string_view line) { Log::write(line); }

}  // namespace zz
