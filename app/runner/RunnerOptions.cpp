/*
 * Turns the argument list into a RunnerOptions in one pass and throws UsageError at the first
 * thing it cannot accept. Number flags go through strict helpers, text flags are stored as given,
 * and unknown arguments are kept in order. Checks that concern several flags come after the pass,
 * so flag order does not matter to them.
 */
#include "app/runner/RunnerOptions.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zz::app {

namespace {

int64_t parseInteger(const std::string& flag, const std::string& text, int64_t min) {
    // strtoll sets errno on overflow but does not clear it, so a stale ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // An empty text also leaves `end` at the terminator, so it needs its own test. With min 0,
    // "12x" stops at the x and "-1" falls below min; both are refused.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < min)
        throw UsageError(flag + " needs a whole number" + (min > 0 ? " of at least " + std::to_string(min) : " >= 0") +
                         ", got '" + text + "'");
    return v;
}

// Any 64-bit unsigned value: seeds from a recording or another tool use the whole range.
uint64_t parseSeed(const std::string& flag, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps, so "-1" would become 18446744073709551615;
    // requiring a leading digit refuses it.
    if (text.empty() || text.front() < '0' || text.front() > '9' || *end != '\0' || errno == ERANGE)
        throw UsageError(flag + " needs a whole number from 0 to 18446744073709551615, got '" + text + "'");
    return static_cast<uint64_t>(v);
}

double parseSeconds(const std::string& flag, const std::string& text, bool allowZero) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan"; neither comparison with zero catches NaN, so isfinite has
    // to.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < 0.0 || (!allowZero && v == 0.0))
        throw UsageError(flag + " needs a number of seconds" + (allowZero ? " >= 0" : " > 0") + ", got '" + text + "'");
    return v;
}

}  // namespace

const char* RunnerOptions::usage() {
    return "usage: zazaredu [--headless] [--scene NAME|INDEX] [--frames N | --seconds S] [--dt SECONDS]\n"
           "                [--seed N] [--input FILE] [--prefs FILE] [--report FILE] [--dump NAME]... [--ai-debug]\n"
           "                [--summary] [--profile] [--record FILE | --replay FILE] [--autoplay]\n"
           "       without --headless also: [--screenshot FILE --frames N] [--gles] [--fullscreen]\n"
           "                                [--width W --height H]\n";
}

RunnerOptions RunnerOptions::parse(const std::vector<std::string>& args) {
    RunnerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps `i` onto the value so the loop does not read it as a flag; `a` stays bound to the
        // flag, so messages name it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--scene") o.scene = value();
        else if (a == "--frames") o.frames = parseInteger(a, value(), 0);
        else if (a == "--seconds") o.seconds = parseSeconds(a, value(), true);
        else if (a == "--dt") o.dt = parseSeconds(a, value(), false);
        else if (a == "--seed") o.seed = parseSeed(a, value());
        else if (a == "--input") o.inputFile = value();
        else if (a == "--prefs") o.prefsFile = value();
        else if (a == "--report") o.reportFile = value();
        else if (a == "--dump") o.dumps.push_back(value());
        else if (a == "--ai-debug") o.aiDebug = true;
        else if (a == "--summary") o.summary = true;
        else if (a == "--profile") o.profile = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--record") o.recordFile = value();
        else if (a == "--replay") o.replayFile = value();
        else o.rest.push_back(a);
    }
    if (o.frames && o.seconds) throw UsageError("--frames and --seconds cannot be used together");
    if (!o.replayFile.empty()) {
        // A replay runs what the recording holds: its seed, scene, stored values, frames and input.
        o.headless = true;
        const char* taken[] = {"--record", "--input", "--frames", "--seconds", "--dt", "--seed", "--scene", "--prefs",
                               "--autoplay"};
        // Searches the arguments because the fields cannot tell: dt holds its default whether or
        // not --dt was given.
        for (const char* flag : taken)
            if (std::find(args.begin(), args.end(), std::string(flag)) != args.end())
                throw UsageError(std::string("--replay cannot be used with ") + flag + ": the recording holds it");
    }
    // An empty value leaves the field as if the flag were absent, which would mean index 0.
    if (o.scene.empty() && std::find(args.begin(), args.end(), std::string("--scene")) != args.end())
        throw UsageError("--scene needs a scene name or index");
    // Comes after --replay has set headless, so a replay refuses unknown flags too.
    if (o.headless && !o.rest.empty()) throw UsageError("unknown flag '" + o.rest.front() + "'");
    return o;
}

}  // namespace zz::app
