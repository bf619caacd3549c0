#pragma once
// A recorded run: what the input layer produced in every frame (virtual axes and buttons, keys,
// pointer, touches, screen size) with the frame's time, plus what the run started from (seed,
// scene, the preference store's values) and the hash of the world's state at its end. Played
// back headless it ends in the same state, so a game played by a person becomes a test.
//
// The file is one JSON object:
//   {"format": "zazaredu input recording", "version": 1, "seed": N, "scene": INDEX,
//    "axes": [names], "buttons": [names], "prefs": {key: {"int"|"float"|"string": value}},
//    "frames": [FRAME...], "endHash": "16 hex digits"}
// and a FRAME, with empty or zero parts left out:
//   {"dt": SECONDS, "axes": [values], "buttons": [[index, value, "hpr"]...],
//    "keys": [[slot, "hpr"]...], "mouse": [x, y], "delta": [dx, dy], "wheel": w,
//    "touches": [[id, x, y, startX, startY, dx, dy, "be"]...], "touch": true,
//    "screen": [w, h], "view": [w, h]}
// where "hpr" holds the letters of held, pressed, released and "be" those of began, ended.
#include "engine/input/InputState.h"
#include "engine/platform/PreferenceStore.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zz::app {

struct InputRecording {
    struct Frame {
        float dt = 0.0f;         // the frame time the frame was run with
        InputFrame input;
        glm::ivec2 view{0, 0};   // the size of the picture the game drew (Screen)
    };

    uint64_t seed = 0;
    int scene = 0;
    std::vector<std::string> axisNames, buttonNames;
    std::map<std::string, PreferenceStore::Value, std::less<>> prefs;
    std::vector<Frame> frames;
    std::string endHash;

    // Hostile files get a clear error: throws std::runtime_error naming the file and the frame.
    static InputRecording read(const std::string& path);
    static InputRecording parse(const std::string& text, const std::string& file);
    std::string toText() const;
    // Writes through a temporary file and a rename; throws std::runtime_error.
    void write(const std::string& path) const;

    // Limits of a file we accept: far above any session, far below what would hurt.
    static constexpr size_t kMaxFileSize = 256ull * 1024 * 1024;
    static constexpr size_t kMaxTouches = 64;
};

}  // namespace zz::app
