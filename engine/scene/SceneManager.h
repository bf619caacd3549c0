#pragma once
#include "engine/core/WorldSystem.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneFile.h"
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zz {

// The world's scenes: the build list, the active scene and scene changes. A change asked for
// during a frame happens at the end of that frame, after deferred destruction: the new scene's
// objects are built, the old scene's objects (except those marked to survive) are removed, then
// every earliest start-up of the new objects runs, then every start. One change is pending at a
// time; a later request replaces it. A scene that fails to load leaves the current one running.
// Every load reports its progress to the world's LoadProgress: reading the file, loading its
// models, building its objects, their start-up, and it ends with the first frame's beginning,
// after the navigation bake of that frame.
class SceneManager : public WorldSystem {
public:
    explicit SceneManager(World& world);

    int order() const override { return 1000; }  // after every other system's end of frame
    // The first frame after a load has begun (its navigation bake done): the load is over.
    void beginFrame() override;
    void endFrame() override;

    // The build list; read from content/build.json on first use. A broken list is logged once
    // and leaves the list empty (start-up code calls loadBuildList to stop on it instead).
    const BuildList& buildList();
    void setBuildList(BuildList list);
    void loadBuildList(const std::string& path);  // throws LoadError

    // Requests from game code, carried out at the end of the frame. An unknown name or index
    // is logged and changes nothing; false then.
    bool requestLoad(std::string_view name);
    bool requestLoad(int buildIndex);
    bool loadPending() const { return _pending.has_value(); }
    // -1 when nothing is pending.
    int pendingIndex() const { return _pending ? *_pending : -1; }

    // Immediate loads for start-up, tools and tests; throw LoadError (naming file, object path
    // and field) and leave the current scene untouched when the scene cannot be loaded.
    void loadNow(std::string_view name);
    void loadNow(int buildIndex);
    void loadNow(const SceneFile& scene, int buildIndex = -1);

    // The scene as it was loaded (name, settings, the file's objects).
    const SceneFile& activeScene() const { return _active; }
    const std::string& sceneName() const { return _active.name(); }
    // -1 for a scene that is not in the build list (or before the first load).
    int sceneIndex() const { return _activeIndex; }
    // Counts completed loads, so systems can notice that the scene changed.
    int loadCount() const { return _loadCount; }
    // One system's settings block of the active scene, or null.
    const nlohmann::json* setting(std::string_view key) const { return _active.setting(key); }

    // The scene as it is now: the active scene's name and settings and every object that does
    // not survive scene loads, in the scene-file form.
    SceneFile capture() const;
    void save(const std::string& path) const;  // throws LoadError when the file cannot be written

    // --- game code's view, through the current world (nothing happens without one) ---
    static SceneManager* current();
    static void loadScene(std::string_view name);
    static void loadScene(int buildIndex);
    // A load "in the background": the current scene keeps running until the new one replaces
    // it, which with scene files this small is at the end of the frame, as loadScene.
    static void loadSceneAsync(std::string_view name) { loadScene(name); }
    static std::string activeSceneName();
    static int activeSceneBuildIndex();

private:
    SceneFile readEntry(int buildIndex) const;
    void loadEntry(int buildIndex);
    void replaceScene(const SceneFile& scene, int buildIndex);
    void preloadModels(const SceneFile& scene);

    std::optional<BuildList> _buildList;
    std::optional<int> _pending;
    SceneFile _active;
    int _activeIndex = -1;
    int _loadCount = 0;
    int _finishedLoads = 0;  // loads whose progress has been finished
};

}  // namespace zz
