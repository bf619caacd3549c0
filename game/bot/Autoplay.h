#pragma once
// The bot that plays: an input source that, while it drives, fills the pad's virtual axes and
// buttons every frame from what its mind decides, so the game sees a player and nothing else.
// It also works the panels that stop the game as a player would: Continue from the last
// checkpoint after a death (each one counted), and at the end of a demo the way back to the
// menu. It keeps the run's figures for the closing line.
#include "engine/core/WorldSystem.h"
#include "engine/input/InputSource.h"
#include "game/bot/BotPlayer.h"
#include "game/bot/BotSenses.h"
#include <memory>
#include <string>

namespace game {

class Autoplay : public zz::WorldSystem, public zz::InputSource {
public:
    explicit Autoplay(zz::World& world);
    ~Autoplay() override;

    // Deaths after which a run (not a demo) is given up.
    static constexpr int kMaxDeaths = 5;

    // Starts driving the player; a demo goes back to the menu at its end.
    void start(bool demo = false);
    void stop();
    bool driving() const { return _driving; }
    bool demo() const { return _demo; }

    // The run is over: the level completed, or given up.
    bool finished() const { return _finished; }
    bool completed() const { return _completed; }
    // "Level completed at <s> s: waves <c>/<t>, health <h>, deaths <d>, shots <n>" or
    // "Level not completed: <why>"; a run still going reads as one whose time ran out.
    std::string resultLine() const;
    int deaths() const { return _deaths; }
    int shots() const { return _shots + (_mind ? _mind->shots() : 0); }

    int order() const override { return -900; }  // after input's sample, before the rest
    void beginFrame() override;
    void sceneUnloaded() override;
    void contribute(const zz::InputState& input, zz::InputContribution& out) override;

private:
    void decide(BotCommand& command);
    bool workPanels(BotCommand& command);
    void onDeath();
    void finish(bool completed, const std::string& why);
    void countWaves(int& cleared, int& total) const;
    static void emit(const BotCommand& command, zz::InputContribution& out);

    bool _driving = false;
    bool _demo = false;
    bool _finished = false;
    bool _completed = false;
    bool _dead = false;          // the game-over panel is up
    bool _sceneStarted = false;  // the mind has read this scene's route
    double _panelSince = -1.0;   // real time the current panel has been up
    double _completedAt = 0.0;
    float _finalHealth = 0.0f;
    int _finalCleared = 0, _finalTotal = 0;
    int _deaths = 0;
    int _shots = 0;              // of the scenes before this one
    std::string _why;
    BotSenses _senses;
    std::unique_ptr<BotPlayer> _mind;
};

}  // namespace game
