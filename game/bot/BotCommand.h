#pragma once
// What the bot does with the pad in one frame: the stick axes, the look deltas and the
// buttons, held or tapped (down and up again within the frame, a press the game reads once).
#include <set>
#include <string>

namespace game {

struct BotCommand {
    float horizontal = 0.0f;  // "Horizontal", -1..1, strafe right positive
    float vertical = 0.0f;    // "Vertical", -1..1, forward positive
    float lookX = 0.0f;       // "Mouse X" delta this frame
    float lookY = 0.0f;       // "Mouse Y" delta this frame
    std::set<std::string> held;
    std::set<std::string> tapped;

    void hold(const std::string& button) { held.insert(button); }
    void tap(const std::string& button) { tapped.insert(button); }
};

}  // namespace game
