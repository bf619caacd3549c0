/*
 * Builds a plain-text account of a run by asking the world for its scene manager, its AI state
 * machines and its player; a missing scene manager or player gets a wording of its own.
 */
#include "app/runner/RunSummary.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIStateMachine.h"
#include "game/ai/AITypes.h"
#include "game/core/CharacterManager.h"
#include <cstdint>
#include <cstdio>

namespace zz::app {

namespace {

// snprintf stops at the size of the buffer, so a result is at most 255 characters long. Strings
// have to be passed as c_str(), since the arguments go through C varargs.
std::string format(const char* pattern, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

std::string name(game::AIStateType t) { return std::string(game::toString(t)); }

}  // namespace

std::string runSummary(World& world, int64_t frames) {
    const SceneManager* scenes = world.findSystem<SceneManager>();
    std::string out = format("--- %s after %.1f s of game time (%lld frames) ---\n",
                             scenes ? scenes->sceneName().c_str() : "no scene", world.clock().time,
                             static_cast<long long>(frames));

    const std::vector<game::AIStateMachine*> zombies = world.findObjectsOfType<game::AIStateMachine>();
    out += format("Zombies: %zu\n", zombies.size());
    for (const game::AIStateMachine* z : zombies) {
        const auto& switches = z->stateSwitches();
        // The plural follows the count: 1 gives "1 state switch", 0 and 2 give "switches". A list
        // as long as kSwitchHistory may have dropped older entries, hence the note.
        out += format("  %s: now %s, %zu state switch%s%s\n", z->gameObject().name().c_str(),
                      name(z->currentStateType()).c_str(), switches.size(), switches.size() == 1 ? "" : "es",
                      switches.size() >= game::AIStateMachine::kSwitchHistory ? " (the latest)" : "");
        for (const game::AIStateSwitch& s : switches)
            out += format("    %6.1f s  %s -> %s%s%s\n", s.time, name(s.from).c_str(), name(s.to).c_str(),
                          s.reason.empty() ? "" : ": ", s.reason.c_str());
    }

    if (const auto* player = world.findObjectOfType<game::CharacterManager>())
        out += format("Player: health %.0f\n", player->Health());
    else
        out += "Player: none in this scene\n";
    return out;
}

}  // namespace zz::app
