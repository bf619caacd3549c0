#pragma once
// Readable names for the cases of parameterised tests: gtest would otherwise print a case's
// bytes (pointers among them), which change from build to build.
#include <cstdio>
#include <string>

namespace zztest {

// Letters and digits kept; a run of anything else becomes one '_', a leading or trailing one
// is dropped; an empty result reads "Empty".
inline std::string testName(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "Empty" : out;
}

// A number as a name part: 99.9 -> "99p9", -1 -> "minus1", 0.5 -> "0p5".
inline std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v < 0 ? -v : v);
    std::string s = v < 0 ? "minus" : "";
    for (const char* p = buf; *p; ++p) s += *p == '.' ? 'p' : *p == '-' ? 'm' : *p == '+' ? 'p' : *p;
    return s;
}

}  // namespace zztest
