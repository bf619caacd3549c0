/*
 * Drives the player through the input system: once started, each call for input first deals with
 * any open panel, then lets the mind think from fresh senses, and finally copies the resulting
 * command into virtual axes and buttons. The mind lives for one scene and is built on the first
 * frame that has a player, while deaths and shots add up across scenes. A demo begins when a
 * request is taken and is reported finished only when a scene unloads after its end.
 */
#include "game/bot/Autoplay.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/core/CharacterManager.h"
#include "game/core/DemoRequest.h"
#include "game/core/MyUIManager.h"
#include "game/core/WaveTrigger.h"
#include <algorithm>
#include <cstdio>

namespace game {

namespace {

constexpr double kPanelPause = 1.0;    // real seconds a panel stays up before the bot answers it
constexpr double kDemoEndPause = 4.0;  // real seconds the end of a demo stays on screen

template <class... A>
std::string format(const char* pattern, A... values) {
    // Text beyond 255 characters is cut off. The values go through C variadic arguments, so a
    // std::string has to be passed as its c_str().
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

}  // namespace

Autoplay::Autoplay(zz::World& world) : zz::WorldSystem(world) {}

Autoplay::~Autoplay() {
    // The input system holds a pointer to this source, so it must be removed before the object
    // goes; the lookup allows for a world whose input system is already gone.
    if (zz::Input* input = world().findSystem<zz::Input>()) input->state().removeSource(this);
}

void Autoplay::start(bool demo) {
    _demo = demo;
    _driving = true;
    _finished = _completed = _dead = false;
    _deaths = _shots = 0;
    _why.clear();
    _sceneStarted = false;
    _mind.reset();
    world().system<zz::Input>().state().addSource(this);
    zz::Log::write(demo ? "Bot: the demo starts" : "Bot: autoplay starts");
}

void Autoplay::stop() {
    if (!_driving) return;
    // The demo flag stays set on purpose: sceneUnloaded needs it to report a demo that stopped
    // early as finished.
    _driving = false;
    world().system<zz::Input>().state().removeSource(this);
    zz::Log::write("Bot: stops driving");
}

void Autoplay::beginFrame() {
    if (DemoRequest* request = world().findSystem<DemoRequest>(); request && request->take()) start(true);
}

void Autoplay::sceneUnloaded() {
    // The mind's shots must be banked before it is reset, and the reset must follow, because
    // shots() adds a live mind's count to this sum.
    if (_mind) _shots += _mind->shots();
    _mind.reset();
    _senses = BotSenses{};
    _sceneStarted = false;
    _dead = false;
    if (_demo && (_finished || !_driving)) {
        stop();
        _demo = false;
        if (DemoRequest* request = world().findSystem<DemoRequest>()) request->finish();
    }
}

void Autoplay::contribute(const zz::InputState&, zz::InputContribution& out) {
    // A finished run sends no more input, but a finished demo still has to press the button on the
    // end panel.
    if (!_driving || (_finished && !_demo)) return;
    BotCommand command;
    decide(command);
    emit(command, out);
}

void Autoplay::decide(BotCommand& command) {
    // Panels come first, so while one is up the mind does not think and the command carries at
    // most a button tap.
    if (workPanels(command) || _finished) return;
    zz::World& w = world();
    if (!_senses.refresh(w)) return;  // no player here: a menu or the loading screen
    if (!_sceneStarted) {
        _mind = std::make_unique<BotPlayer>();
        if (!_mind->start(w)) zz::Log::write("Bot: this scene has no route; the bot only fights");
        _sceneStarted = true;
    }
    _mind->think(w, _senses, w.clock().time, command);
}

bool Autoplay::workPanels(BotCommand& command) {
    const MyUIManager* hud = MyUIManager::Instance();
    const double now = world().clock().realTime;
    if (!hud || !(hud->endGameShown() || hud->gameOverShown() || hud->pauseShown())) {
        // Moved forward on every frame without a panel, this ends up as the time just before one
        // opened, which the pauses below are measured from.
        _panelSince = now;
        _dead = false;
        return false;
    }
    if (hud->endGameShown()) {
        if (!_finished) finish(true, "");
        // The end panel's only button leads to the menu.
        if (_demo && now - _panelSince > kDemoEndPause) command.tap("Jump");
        return true;
    }
    if (hud->gameOverShown()) {
        // The flag makes one showing of the panel count as one death, however many frames it stays
        // up; it clears once no panel is shown.
        if (!_dead) onDeath();
        // Continue is the panel's first button, focused when it opens.
        if (!_finished && now - _panelSince > kPanelPause) {
            command.tap("Jump");
            // Restarting the wait repeats the tap about once a second if the panel is still up,
            // instead of on every frame.
            _panelSince = now;
        }
        return true;
    }
    // A pause panel the bot never opens: a person took the pad, so the demo ends here.
    if (_demo) stop();
    return true;
}

void Autoplay::onDeath() {
    _dead = true;
    ++_deaths;
    zz::Log::write(format("Bot: the player died (%d)", _deaths));
    // A demo plays on for as long as it takes; a run gives up.
    if (_deaths >= kMaxDeaths && !_demo) finish(false, format("the player died %d times", _deaths));
}

void Autoplay::countWaves(int& cleared, int& total) const {
    cleared = total = 0;
    for (const WaveTrigger* w : world().findObjectsOfType<WaveTrigger>(true)) {
        ++total;
        if (w->state() == WaveTrigger::WaveState::Cleared) ++cleared;
    }
}

void Autoplay::finish(bool completed, const std::string& why) {
    _finished = true;
    _completed = completed;
    _why = why;
    _completedAt = world().clock().time;
    // Wave counts and health are stored now because the closing line may be asked for after the
    // scene has gone. They must be set before resultLine() is logged below.
    countWaves(_finalCleared, _finalTotal);
    const CharacterManager* player = CharacterManager::instance();
    _finalHealth = player ? player->Health() : 0.0f;
    zz::Log::write("Bot: " + resultLine());
}

std::string Autoplay::resultLine() const {
    if (_completed)
        return format("Level completed at %.1f s: waves %d/%d, health %.0f, deaths %d, shots %d", _completedAt,
                      _finalCleared, _finalTotal, _finalHealth, _deaths, shots());
    if (_finished) return "Level not completed: " + _why;
    int cleared = 0, total = 0;
    countWaves(cleared, total);
    if (total == 0) return "Level not completed: time ran out in a scene without waves";
    // The wave being fought is the one after those cleared: 2 of 5 cleared reads 3/5, and with all
    // 5 cleared the cap keeps it at 5/5.
    return format("Level not completed: time ran out at wave %d/%d", std::min(cleared + 1, total), total);
}

void Autoplay::emit(const BotCommand& command, zz::InputContribution& out) {
    out.axis("Horizontal", command.horizontal);
    out.axis("Vertical", command.vertical);
    out.axis("Mouse X", command.lookX);
    out.axis("Mouse Y", command.lookY);
    for (const std::string& b : command.held) out.button(b, true);
    for (const std::string& b : command.tapped) out.button(b, false, true);
}

}  // namespace game
