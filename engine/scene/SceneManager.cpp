#include "engine/scene/SceneManager.h"
#include "engine/core/Asset.h"
#include "engine/core/LoadProgress.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/World.h"
#include <nlohmann/json.hpp>

namespace zz {
namespace {

// A load's progress begins with it and is abandoned when the load throws (the error goes on up).
template <class Load>
void withProgress(LoadProgress& progress, const std::string& what, Load&& load) {
    progress.begin(what);
    try {
        load();
    } catch (...) {
        progress.abandon();
        throw;
    }
}

}  // namespace

SceneManager::SceneManager(World& world) : WorldSystem(world) {}

const BuildList& SceneManager::buildList() {
    if (!_buildList) {
        try {
            _buildList = BuildList::read(BuildList::defaultPath());
        } catch (const LoadError& e) {
            Log::write(e.what());
            _buildList = BuildList();
        }
    }
    return *_buildList;
}

void SceneManager::setBuildList(BuildList list) { _buildList = std::move(list); }

void SceneManager::loadBuildList(const std::string& path) { _buildList = BuildList::read(path); }

bool SceneManager::requestLoad(std::string_view name) {
    const int index = buildList().indexOf(name);
    if (index < 0) {
        Log::write("Scene '" + std::string(name) + "' is not in the build list");
        return false;
    }
    _pending = index;
    return true;
}

bool SceneManager::requestLoad(int buildIndex) {
    if (!buildList().at(buildIndex)) {
        Log::write("Scene index " + std::to_string(buildIndex) + " is not in the build list (" +
                   std::to_string(buildList().count()) + " scenes)");
        return false;
    }
    _pending = buildIndex;
    return true;
}

void SceneManager::beginFrame() {
    // Systems of lower order (the navigation's bake) have run their beginning of this frame.
    // Every frame comes here: the system is looked up only when a load is waiting to finish.
    if (_loadCount == _finishedLoads) return;
    if (LoadProgress* progress = world().findSystem<LoadProgress>()) {
        _finishedLoads = _loadCount;
        progress->finish();
    }
}

void SceneManager::endFrame() {
    if (!_pending) return;
    const int index = *_pending;
    _pending.reset();
    try {
        loadEntry(index);
    } catch (const LoadError& e) {
        // The current scene keeps running; the error says where the file is wrong.
        Log::write(e.what());
    }
}

void SceneManager::loadEntry(int buildIndex) {
    LoadProgress& progress = world().system<LoadProgress>();
    const BuildList::Entry* entry = buildList().at(buildIndex);
    withProgress(progress, entry ? entry->name : "scene " + std::to_string(buildIndex), [&] {
        SceneFile scene = readEntry(buildIndex);
        progress.report(LoadProgress::Stage::Reading, 1.0f);
        replaceScene(scene, buildIndex);
    });
}

SceneFile SceneManager::readEntry(int buildIndex) const {
    const BuildList::Entry* entry = _buildList ? _buildList->at(buildIndex) : nullptr;
    if (!entry) throw LoadError("scene index " + std::to_string(buildIndex) + " is not in the build list");
    std::string path, error;
    if (!Assets::resolve(entry->file, path, error))
        throw LoadError("the build list's scene '" + entry->name + "': " + error);
    SceneFile scene = SceneFile::read(path);
    if (scene.name() != entry->name)
        throw LoadError(scene.file() + ": the scene is named '" + scene.name() + "' but the build list calls it '" +
                        entry->name + "'");
    return scene;
}

void SceneManager::loadNow(std::string_view name) {
    const int index = buildList().indexOf(name);
    if (index < 0) throw LoadError("scene '" + std::string(name) + "' is not in the build list");
    loadNow(index);
}

void SceneManager::loadNow(int buildIndex) {
    buildList();
    loadEntry(buildIndex);
}

void SceneManager::loadNow(const SceneFile& scene, int buildIndex) {
    withProgress(world().system<LoadProgress>(), scene.name(), [&] { replaceScene(scene, buildIndex); });
}

// The models the scene and its prefabs place, loaded before anything is built so the build
// only copies them; one that fails is left to the build, which names its place.
void SceneManager::preloadModels(const SceneFile& scene) {
    LoadProgress& progress = world().system<LoadProgress>();
    const auto assets = ObjectSerializer::preloadList(scene.objects());
    size_t done = 0;
    for (const auto& [key, value] : assets) {
        std::string ignored;
        ObjectSerializer::preload(key, value, ignored);
        progress.report(LoadProgress::Stage::Models, static_cast<float>(++done) / static_cast<float>(assets.size()));
    }
    progress.report(LoadProgress::Stage::Models, 1.0f);
}

void SceneManager::replaceScene(const SceneFile& scene, int buildIndex) {
    World& w = world();
    LoadProgress& progress = w.system<LoadProgress>();
    preloadModels(scene);
    // Build the new objects asleep first: a bad file throws here and the old scene stays.
    w.beginBatch();
    try {
        ObjectSerializer::loadScene(scene.objects(), w, scene.file().empty() ? scene.name() : scene.file(),
                                    [&](float f) { progress.report(LoadProgress::Stage::Objects, f); });
    } catch (...) {
        w.endBatch(false);
        throw;
    }
    _active = scene;
    _activeIndex = buildIndex;
    _pending.reset();
    ++_loadCount;
    w.unloadScene();
    w.markLevelLoaded();
    // Every earliest start-up, then every enable, then every start, before the next frame.
    progress.report(LoadProgress::Stage::Starting, 0.0f);
    w.endBatch(true);
    progress.report(LoadProgress::Stage::Starting, 1.0f);
}

SceneFile SceneManager::capture() const {
    std::vector<const GameObject*> roots;
    for (const GameObject* r : world().roots())
        if (!r->dontDestroyOnLoad() && !r->destroyRequested()) roots.push_back(r);
    SceneFile scene = _active;
    scene.setObjects(ObjectSerializer::save(roots));
    return scene;
}

void SceneManager::save(const std::string& path) const {
    SceneFile scene = capture();
    scene.setFile(path);
    scene.write(path);
}

SceneManager* SceneManager::current() {
    World* w = World::current();
    return w ? &w->system<SceneManager>() : nullptr;
}

void SceneManager::loadScene(std::string_view name) {
    if (SceneManager* m = current()) m->requestLoad(name);
}

void SceneManager::loadScene(int buildIndex) {
    if (SceneManager* m = current()) m->requestLoad(buildIndex);
}

std::string SceneManager::activeSceneName() {
    SceneManager* m = current();
    return m ? m->sceneName() : std::string();
}

int SceneManager::activeSceneBuildIndex() {
    SceneManager* m = current();
    return m ? m->sceneIndex() : -1;
}

}  // namespace zz
