#include "app/runner/Runner.h"
#include "app/runner/RunSummary.h"
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/FixedStepClock.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Random.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIDebugOverlay.h"
#include "game/ai/AIStateMachine.h"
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

bool isIndex(const std::string& s) {
    return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

json vec(const Vector3& v) { return json::array({v.x, v.y, v.z}); }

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

void Runner::prepare() {
    Log::setEcho(true);
    if (_options.headless) Audio::setDefaultOutput(AudioOutput::Silent);
    if (!_options.prefsFile.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(_options.prefsFile, ec))
            throw UsageError("--prefs " + _options.prefsFile + " is a directory, not a file");
        // A damaged store is kept aside and replaced; a file that is no store at all is refused.
        if (std::string why = PreferenceStore::notAStore(_options.prefsFile); !why.empty())
            throw UsageError("--prefs " + why);
        PlayerPrefs::open(_options.prefsFile);
    }
    if (_options.seed) Random::seed(*_options.seed);
    // Each run decides for itself: these outlive a run inside one process (tests).
    game::AIDebugOverlay::setShownAtStart(_options.aiDebug);
    game::AIStateMachine::setTraceStateSwitches(_options.aiDebug);
    if (!_options.reportFile.empty()) {
        std::filesystem::path dir = std::filesystem::path(_options.reportFile).parent_path();
        std::error_code ec;
        if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
            throw UsageError("--report " + _options.reportFile + ": no such directory " + dir.string());
        if (std::filesystem::is_directory(_options.reportFile, ec))
            throw UsageError("--report " + _options.reportFile + " is a directory, not a file");
    }

    _world = std::make_unique<World>();
    Input& input = _world->system<Input>();
    if (!input.bindingsError().empty()) throw UsageError(input.bindingsError());
    if (!_options.inputFile.empty()) {
        try {
            _script = InputScript::read(_options.inputFile, &input.state());
        } catch (const std::runtime_error& e) {
            throw UsageError(e.what());
        }
    }
    loadFirstScene();
    _startRealTime = _world->clock().realTime;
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
            throw UsageError("unknown scene '" + _options.scene + "' (the build list has " +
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

bool Runner::finished() const {
    const Clock& c = _world->clock();
    if (Application::quitRequested()) return true;
    if (_options.seconds) {
        if (c.time + 1e-9 >= *_options.seconds) return true;
        // Game time stands still while the time scale is 0; a run that stays paused still ends.
        const double unscaled = c.realTime - _startRealTime;
        if (unscaled >= std::max(*_options.seconds * 10.0, *_options.seconds + 60.0)) {
            Log::write("Run ended on unscaled time: the game stayed paused");
            return true;
        }
        return false;
    }
    return _frames >= _options.frames.value_or(RunnerOptions::kDefaultFrames);
}

int Runner::runHeadless() {
    Input& input = _world->system<Input>();
    const float dt = static_cast<float>(_options.dt);
    while (!finished()) {
        if (_script) {
            const Clock& c = _world->clock();
            // The game time the coming frame will have (the world clamps a frame as it does here).
            const double frameTime = c.time + std::min(dt * std::max(c.timeScale, 0.0f), FixedStepClock::kMaxFrameTime);
            _script->apply(frameTime, input.state());
        }
        _world->runFrame(dt);
        ++_frames;
    }
    if (_options.summary) {
        std::fputs(runSummary(*_world, _frames).c_str(), stdout);
        std::fflush(stdout);
    }
    if (_options.reportFile.empty()) return 0;
    std::ofstream out(_options.reportFile, std::ios::binary | std::ios::trunc);
    out << report().dump(2) << '\n';
    out.flush();
    if (!out) {
        std::fprintf(stderr, "zazaredu: cannot write the report %s\n", _options.reportFile.c_str());
        return 2;
    }
    return 0;
}

json Runner::report() const {
    json prefs = json::object();
    for (const auto& [key, value] : PlayerPrefs::store().values()) prefs[key] = prefValue(value);
    json objects = json::array();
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
