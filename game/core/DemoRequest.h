#pragma once
// The main menu's "Demo": the menu asks for a bot to play the level and the bot's driver takes
// the request up. While the demo plays, the game keeps its progress in a store of its own in
// memory, so the player's checkpoint is neither used nor overwritten; finish() puts the
// player's store back.
#include "engine/core/WorldSystem.h"
#include <optional>
#include <string>

namespace game {

class DemoRequest : public zz::WorldSystem {
public:
    using zz::WorldSystem::WorldSystem;

    // Sets the player's store aside for an empty one in memory and asks for the bot.
    void request();
    // True once per request: the caller starts the bot.
    bool take();
    // The demo is over: the player's own store is open again.
    void finish();
    bool playing() const { return _savedStore.has_value(); }

private:
    bool _pending = false;
    std::optional<std::string> _savedStore;  // the path of the player's store while a demo plays
};

}  // namespace game
