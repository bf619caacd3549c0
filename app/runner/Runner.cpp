/*
 * Carries out a run as the options describe it. prepare sets up the process-wide parts, builds the
 * world, connects script, recorder or playback and loads the first scene; it has to come before
 * the other steps, which use the world. Then either runHeadless steps the frames itself, or a
 * window does so and calls applyInput before each one. Both ways end in finish, which prints the
 * results, closes a recording or replay, writes the report and gives the exit status. _frames
 * counts the headless frames and also picks the recorded one to play.
 */
#include "app/runner/Runner.h"
#include "app/runner/RunSummary.h"
#include "app/runner/WorldDigest.h"
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/FixedStepClock.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Profiler.h"
#include "engine/core/Random.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ProfilerOverlay.h"
#include "game/ai/AIDebugOverlay.h"
#include "game/ai/AIStateMachine.h"
#include "game/bot/Autoplay.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace zz::app {

using json = nlohmann::json;

namespace {

// Accepts at most 8 digits, so the std::stoi in loadFirstScene cannot overflow: 99999999 is below
// the int limit of 2147483647. A longer run of digits is looked up as a scene name.
bool isIndex(const std::string& s) {
    return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

json vec(const Vector3& v) { return json::array({v.x, v.y, v.z}); }

// Writes the bare value for the report, without the type that a recording keeps. Non-finite floats
// become text because JSON has no number for them.
json prefValue(const PreferenceStore::Value& v) {
    if (auto i = std::get_if<int32_t>(&v)) return *i;
    if (auto f = std::get_if<float>(&v)) {
        if (std::isfinite(*f)) return static_cast<double>(*f);
        return std::isnan(*f) ? "NaN" : (*f > 0 ? "Infinity" : "-Infinity");
    }
    return std::get<std::string>(v);
}

json dumpObject(const GameObject& o) {
    json components = json::object();
    // Counts components by type name: the first of a type keeps the plain name and the next gets
    // "[1]". Without the suffix the second would overwrite the first in the object.
    std::map<std::string, int> seen;
    for (const auto& c : o.components()) {
        if (c->is<Transform>()) continue;
        std::string key = c->type().name();
        // A second component of the same type gets its position among them.
        if (int n = seen[key]++; n > 0) key += "[" + std::to_string(n) + "]";
        components[key] = ObjectSerializer::dumpFields(*c);
    }
    return json{{"name", o.name()},
                {"path", ObjectSerializer::pathOf(o)},
                {"active", o.activeSelf()},
                {"activeInHierarchy", o.activeInHierarchy()},
                {"position", vec(o.transform().position())},
                {"rotation", vec(o.transform().eulerAngles())},
                {"components", components}};
}

}  // namespace

Runner::Runner(RunnerOptions options) : _options(std::move(options)) {}
Runner::~Runner() = default;

// Throws UsageError for options that cannot be used. The seed and the preferences are set before
// the world is made and the scene loaded, so that whatever reads them while loading gets this
// run's values; recording starts before the load too, so it notes the preferences the run began
// with.
void Runner::prepare() {
    Log::setEcho(true);
    // The headless report lists the whole log; a windowed game, which may run for hours, keeps
    // a window of it (every line still goes to standard output).
    Log::setKeptLines(_options.headless ? 0 : kWindowedLogLines);
    if (_options.headless) Audio::setDefaultOutput(AudioOutput::Silent);
    if (!_options.replayFile.empty()) prepareReplay();
    if (!_options.prefsFile.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(_options.prefsFile, ec))
            throw UsageError("--prefs " + _options.prefsFile + " is a directory, not a file");
        // A damaged store is kept aside and replaced; a file that is no store at all is refused.
        if (std::string why = PreferenceStore::notAStore(_options.prefsFile); !why.empty())
            throw UsageError("--prefs " + why);
        PlayerPrefs::open(_options.prefsFile);
    } else if (_options.autoplay) {
        // The bot plays from the level's start and leaves the player's own progress alone.
        PlayerPrefs::open("");
    }
    if (_options.seed) Random::seed(*_options.seed);
    // A recording replays only from a known seed.
    else if (!_options.recordFile.empty()) Random::seed(Random::kDefaultSeed);
    // Each run decides for itself: these outlive a run inside one process (tests).
    game::AIDebugOverlay::setShownAtStart(_options.aiDebug);
    game::AIStateMachine::setTraceStateSwitches(_options.aiDebug);
    // Files written at the end are checked now, so a long run does not end in a failed write.
    for (const auto& [flag, file] : {std::pair<const char*, std::string>{"--report", _options.reportFile},
                                     {"--record", _options.recordFile}}) {
        if (file.empty()) continue;
        std::filesystem::path dir = std::filesystem::path(file).parent_path();
        std::error_code ec;
        // An empty parent path means the current directory, as with "out.json", and needs no
        // check. The error-code overload returns false for a missing path instead of throwing.
        if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
            throw UsageError(std::string(flag) + " " + file + ": no such directory " + dir.string());
        if (std::filesystem::is_directory(file, ec))
            throw UsageError(std::string(flag) + " " + file + " is a directory, not a file");
    }

    _world = std::make_unique<World>();
    // The key that shows the profiler works in every scene; --profile shows it from the start.
    Profiler::setEnabled(false);
    _world->system<ProfilerOverlay>().setVisible(_options.profile && !_options.headless);
    Input& input = _world->system<Input>();
    if (!input.bindingsError().empty()) throw UsageError(input.bindingsError());
    if (!_options.inputFile.empty()) {
        try {
            _script = InputScript::read(_options.inputFile, &input.state());
        } catch (const std::runtime_error& e) {
            throw UsageError(e.what());
        }
    }
    if (_replay) {
        const InputBindings& b = input.state().bindings();
        std::vector<std::string> axes, buttons;
        for (const auto& a : b.axes) axes.push_back(a.name);
        for (const auto& x : b.buttons) buttons.push_back(x.name);
        // Frames hold axis and button values by position, so the names must match in order as well
        // as in number; otherwise a recorded value would land on another axis or button.
        if (axes != _replay->axisNames || buttons != _replay->buttonNames)
            throw UsageError(_options.replayFile + ": recorded with other input bindings than " +
                             Input::defaultBindingsPath());
        // _frames is raised after runFrame returns, so a call during frame N gets recorded frame
        // N; past the end it gets null. The pointer leads into _replay, which has to stay
        // unchanged while frames run.
        input.setPlayback([this]() -> const InputFrame* {
            return _frames < static_cast<int64_t>(_replay->frames.size()) ? &_replay->frames[_frames].input : nullptr;
        });
    }
    if (!_options.recordFile.empty()) startRecording();
    // The bot is always at hand for the menu's demo; --autoplay has it drive from the start.
    game::Autoplay& bot = _world->system<game::Autoplay>();
    if (_options.autoplay) bot.start();
    loadFirstScene();
    if (_recording) _recording->scene = _world->system<SceneManager>().sceneIndex();
    _startRealTime = _world->clock().realTime;
}

void Runner::prepareReplay() {
    try {
        _replay = InputRecording::read(_options.replayFile);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    // The run starts from what the recorded one had; the player's own store is neither read nor
    // changed.
    Random::seed(_replay->seed);
    PlayerPrefs::open("");
    for (const auto& [key, value] : _replay->prefs) {
        if (auto i = std::get_if<int32_t>(&value)) PlayerPrefs::setInt(key, *i);
        else if (auto f = std::get_if<float>(&value)) PlayerPrefs::setFloat(key, *f);
        else PlayerPrefs::setString(key, std::get<std::string>(value));
    }
    // loadFirstScene takes the scene as text. A recorded index is at most 1048576, seven digits,
    // so isIndex takes it for a number and not for a name.
    _options.scene = std::to_string(_replay->scene);
    if (!_replay->frames.empty() && _replay->frames.front().view.x > 0)
        Screen::setSize(_replay->frames.front().view.x, _replay->frames.front().view.y);
}

void Runner::startRecording() {
    _recording.emplace();
    // Must be the same fallback that prepare seeds with, or the replay would start from other
    // random numbers.
    _recording->seed = _options.seed.value_or(Random::kDefaultSeed);
    const InputBindings& b = _world->system<Input>().state().bindings();
    for (const auto& a : b.axes) _recording->axisNames.push_back(a.name);
    for (const auto& x : b.buttons) _recording->buttonNames.push_back(x.name);
    for (const auto& [key, value] : PlayerPrefs::store().values()) _recording->prefs[key] = value;
    // The callback holds this and writes to _recording, so finishRecordOrReplay takes it off
    // before the recording is written. It stores the time step and picture size with the input,
    // since a replay needs both.
    _world->system<Input>().setRecorder([this](const InputFrame& frame, float dt) {
        _recording->frames.push_back({dt, frame, glm::ivec2(Screen::width(), Screen::height())});
    });
}

void Runner::loadFirstScene() {
    SceneManager& scenes = _world->system<SceneManager>();
    try {
        scenes.loadBuildList(BuildList::defaultPath());
    } catch (const LoadError& e) {
        throw UsageError(e.what());
    }
    const BuildList& list = scenes.buildList();
    int index = 0;
    if (!_options.scene.empty()) {
        index = isIndex(_options.scene) ? std::stoi(_options.scene) : list.indexOf(_options.scene);
        if (!list.at(index)) {
            std::string names;
            for (const auto& e : list.entries()) names += (names.empty() ? "" : ", ") + e.name;
            throw UsageError((_replay ? _options.replayFile + ": recorded in " : std::string()) + "unknown scene '" +
                             _options.scene + "' (the build list has " +
                             std::to_string(list.count()) + ": " + names + ")");
        }
    } else if (list.count() == 0) {
        throw UsageError(BuildList::defaultPath() + ": the build list has no scenes");
    }
    try {
        scenes.loadNow(index);
    } catch (const LoadError& e) {
        throw UsageError(e.what());
    }
}

// Decides the end of a run that is not a replay. A quit request or a finished bot ends it at once;
// otherwise --seconds takes precedence, and the frame limit applies when no seconds are given.
bool Runner::finished() const {
    const Clock& c = _world->clock();
    if (Application::quitRequested()) return true;
    if (_options.autoplay && _world->system<game::Autoplay>().finished()) return true;
    if (_options.seconds) {
        if (c.time + 1e-9 >= *_options.seconds) return true;
        // Game time stands still while the time scale is 0; a run that stays paused still ends.
        const double unscaled = c.realTime - _startRealTime;
        // The larger of ten times the target and the target plus 60 s: 2 s give max(20, 62) = 62,
        // 30 s give max(300, 90) = 300.
        if (unscaled >= std::max(*_options.seconds * 10.0, *_options.seconds + 60.0)) {
            Log::write("Run ended on unscaled time: the game stayed paused");
            return true;
        }
        return false;
    }
    return _frames >= _options.frames.value_or(RunnerOptions::kDefaultFrames);
}

// Call it before runFrame, with the same dt. The step is scaled by the time scale: 0.02 s at scale
// 0.5 moves the script on by 0.01 s, and at scale 0 no later event comes due.
void Runner::applyInput(float dt) {
    if (!_script) return;
    const Clock& c = _world->clock();
    // The game time the coming frame will have (the world clamps a frame as it does here).
    const double frameTime = c.time + std::min(dt * std::max(c.timeScale, 0.0f), FixedStepClock::kMaxFrameTime);
    _script->apply(frameTime, _world->system<Input>().state());
}

int Runner::runHeadless() {
    const float dt = static_cast<float>(_options.dt);
    // The scene's load is not a frame; the profile covers the frames run.
    if (_options.profile) Profiler::setEnabled(true);
    // A replay runs its recorded frames to the end, each with its own dt and picture size, and
    // does not ask finished(). The size is set before the frame so that the frame sees it.
    while (_replay && _frames < static_cast<int64_t>(_replay->frames.size())) {
        const InputRecording::Frame& f = _replay->frames[static_cast<size_t>(_frames)];
        if (f.view.x > 0 && f.view.y > 0) Screen::setSize(f.view.x, f.view.y);
        _world->runFrame(f.dt);
        ++_frames;
    }
    while (!_replay && !finished()) {
        applyInput(dt);
        _world->runFrame(dt);
        ++_frames;
    }
    return finish(0);
}

// The exit status is settled in order: a failed recording or replay wins and skips the report, a
// report that cannot be written gives 2, and otherwise the caller's status goes through.
int Runner::finish(int status) {
    if (_frames == 0) _frames = _world->clock().frameCount;  // a windowed run counts its own frames
    if (_options.summary) {
        std::fputs(runSummary(*_world, _frames).c_str(), stdout);
        std::fflush(stdout);
    }
    if (_options.profile) {
        std::fputs(Profiler::table().c_str(), stdout);
        std::fflush(stdout);
        Profiler::setEnabled(false);
    }
    const int recorded = finishRecordOrReplay();
    // The bot's line comes last: it is what a run of the bot is for.
    if (_options.autoplay) {
        std::printf("%s\n", _world->system<game::Autoplay>().resultLine().c_str());
        std::fflush(stdout);
        // The scene's teardown has nothing to add after it.
        Log::setEcho(false);
    }
    if (recorded != 0) return recorded;
    if (_options.reportFile.empty()) return status;
    std::ofstream out(_options.reportFile, std::ios::binary | std::ios::trunc);
    out << report().dump(2) << '\n';
    out.flush();
    // Checked after the flush, since buffered output may fail to be written only then. A file that
    // could not be opened ends here too.
    if (!out) {
        std::fprintf(stderr, "zazaredu: cannot write the report %s\n", _options.reportFile.c_str());
        return 2;
    }
    return status;
}

// Returns 0 when there is nothing to do or all went well, 2 when the recording cannot be written
// and 1 when a replay ended in another state.
int Runner::finishRecordOrReplay() {
    if (!_recording && !_replay) return 0;
    _world->system<Input>().setRecorder({});
    _world->system<Input>().setPlayback({});
    const std::string hash = worldStateHash(*_world);
    std::printf("World state hash: %s\n", hash.c_str());
    std::fflush(stdout);
    if (_recording) {
        _recording->endHash = hash;
        try {
            _recording->write(_options.recordFile);
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "zazaredu: cannot write the recording: %s\n", e.what());
            return 2;
        }
    }
    // A recording without a hash has nothing to compare with, so its replay passes whatever state
    // it ends in.
    if (_replay && !_replay->endHash.empty() && _replay->endHash != hash) {
        std::fprintf(stderr, "zazaredu: %s: the replay ended in another state (hash %s) than the recorded run (%s)\n",
                     _options.replayFile.c_str(), hash.c_str(), _replay->endHash.c_str());
        return 1;
    }
    return 0;
}

json Runner::report() const {
    json prefs = json::object();
    for (const auto& [key, value] : PlayerPrefs::store().values()) prefs[key] = prefValue(value);
    json objects = json::array();
    // Objects are grouped by the order of the --dump names, and a name that matches none adds
    // nothing.
    for (const std::string& name : _options.dumps)
        _world->forEachObject([&](GameObject& o) {
            if (o.name() == name) objects.push_back(dumpObject(o));
            return true;
        });
    const SceneManager* scenes = _world->findSystem<SceneManager>();
    return json{{"scene", scenes ? scenes->sceneName() : std::string()},
                {"sceneIndex", scenes ? scenes->sceneIndex() : -1},
                {"frames", _frames},
                {"gameTime", _world->clock().time},
                {"log", Log::lines()},
                {"prefs", prefs},
                {"objects", objects}};
}

}  // namespace zz::app
