/*
 * Translates between key names as text and key codes. Both directions use the same trimmed
 * lower-case form, and reading a name tries the special words, pointer buttons and aliases before
 * asking SDL.
 */
#include "engine/input/KeyCode.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace zz {
namespace {

// Inner spaces are kept, so "  Left Arrow " becomes "left arrow". The casts matter because the
// character functions are undefined for negative char values.
std::string normalised(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && std::isspace(static_cast<unsigned char>(name[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(name[e - 1]))) --e;
    std::string out(name.substr(b, e - b));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Short spellings people write in binding files besides SDL's own key names.
struct Alias {
    const char* name;
    SDL_Scancode code;
};
// Compared exactly with normalised input, so entries must be lower case.
constexpr Alias kAliases[] = {
    {"esc", SDL_SCANCODE_ESCAPE},       {"enter", SDL_SCANCODE_RETURN},
    {"leftshift", SDL_SCANCODE_LSHIFT}, {"rightshift", SDL_SCANCODE_RSHIFT},
    {"leftctrl", SDL_SCANCODE_LCTRL},   {"rightctrl", SDL_SCANCODE_RCTRL},
    {"leftalt", SDL_SCANCODE_LALT},     {"rightalt", SDL_SCANCODE_RALT},
    {"up arrow", SDL_SCANCODE_UP},      {"down arrow", SDL_SCANCODE_DOWN},
    {"left arrow", SDL_SCANCODE_LEFT},  {"right arrow", SDL_SCANCODE_RIGHT},
};

}  // namespace

// "none" succeeds with an empty key code, while an empty or unknown name gives nullopt.
std::optional<KeyCode> KeyCode::fromName(std::string_view raw) {
    const std::string name = normalised(raw);
    if (name.empty()) return std::nullopt;
    if (name == "none") return KeyCode();
    // "Mouse1" and "mouse 1" both leave "1". Only a single digit is accepted, so "mouse 12" fails
    // here and never reaches SDL.
    if (name.rfind("mouse", 0) == 0) {
        std::string rest = normalised(std::string_view(name).substr(5));
        if (rest.size() == 1 && rest[0] >= '0' && rest[0] < '0' + MouseButtonCount)
            return KeyCode::mouse(rest[0] - '0');
        return std::nullopt;
    }
    for (const Alias& a : kAliases)
        if (name == a.name) return KeyCode(a.code);
    // SDL compares its scancode names without regard to case.
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return KeyCode(code);
}

// Aliases come back in SDL's spelling, so "esc" returns as "escape". A code SDL has no name for
// gives an empty string, which fromName() rejects.
std::string KeyCode::name() const {
    if (value == None) return "none";
    if (isMouse()) return "mouse " + std::to_string(mouseButton());
    const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(value));
    return normalised(n ? n : "");
}

}  // namespace zz
