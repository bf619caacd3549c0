#pragma once
#include "engine/core/WorldSystem.h"
#include "engine/navigation/NavAgentCore.h"
#include "engine/navigation/NavBuildInput.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBaker.h"
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zz {

class NavMeshAgent;

// The navigation of a world: the baked mesh of the current scene and the agents walking on it.
// The mesh is baked from the scene's static colliders at the start of the first frame after a
// scene load (or on first use), read from the disk cache when the same geometry and settings
// were baked before. Agents move in animate(), after the per-frame updates.
class NavigationSystem : public WorldSystem {
public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;

    int order() const override { return 50; }

    // --- baking ---
    struct BakeReport {
        bool ok = false;
        bool fromCache = false;
        uint64_t key = 0;
        double seconds = 0.0;
        int polygons = 0;
        size_t bytes = 0;
        std::string message;  // why there is no mesh, or why the cache was not used
    };

    // The scene's settings; a change rebakes at the next frame (or next use).
    void setBakeSettings(const NavBakeSettings& settings);
    const NavBakeSettings& bakeSettings() const { return _settings; }
    // Where baked meshes are kept; empty turns the cache off.
    void setCacheDirectory(std::filesystem::path dir) { _cacheDir = std::move(dir); }
    const std::filesystem::path& cacheDirectory() const { return _cacheDir; }
    // Told the fraction done while a bake runs. With no callback the bake reports to the
    // world's LoadProgress (the last stage of a scene load, whose bar the window shows).
    void setProgressCallback(NavBakeProgress progress) { _progress = std::move(progress); }
    // Where the geometry comes from; by default the static physics colliders of the world.
    void setGeometrySource(std::function<NavBuildInput(World&)> source) { _source = std::move(source); }

    // Bakes (or loads) now. False when the scene has nothing to walk on or the bake failed.
    bool bake();
    // Bakes from the given geometry instead of the scene's.
    bool bake(const NavBuildInput& input);
    // Forget the mesh; the next frame or the next use bakes again.
    void invalidate() { _dirty = true; }
    const BakeReport& lastBake() const { return _report; }

    // The current mesh, baked first if the scene changed; null when there is none.
    NavMesh* navMesh();

    // --- queries ---
    // The nearest point on the mesh within maxDistance (every area); nothing beyond it.
    std::optional<NavSampleHit> samplePosition(const glm::vec3& point, float maxDistance);
    NavPath calculatePath(const glm::vec3& from, const glm::vec3& to);

    // --- agents ---
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    size_t agentCount() const { return _agents.size(); }
    // Path computations done by agents since the world started.
    uint64_t pathsComputed() const { return _pathsComputed + (_mesh ? _mesh->pathsComputed() : 0); }

    // --- doorways ---
    // A door obstacle opened or closed; the doorways are brought up to date before agents move.
    void obstacleChanged() { _doorwaysDirty = true; }

    void beginFrame() override;
    void animate(float dt) override;
    void sceneUnloaded() override;

private:
    void replaceMesh(std::unique_ptr<NavMesh> mesh);
    void refreshDoorways();
    NavBakeProgress progressReporter();

    NavBakeSettings _settings;
    std::filesystem::path _cacheDir;
    NavBakeProgress _progress;
    std::function<NavBuildInput(World&)> _source;
    std::unique_ptr<NavMesh> _mesh;
    bool _dirty = true;
    BakeReport _report;
    std::vector<NavMeshAgent*> _agents;
    std::vector<NavAgentCore*> _cores;
    std::vector<NavMeshAgent*> _stepping;
    NavAgentScratch _scratch;
    uint64_t _pathsComputed = 0;
    bool _doorwaysDirty = true;
};

// The static colliders of a world as bake input: boxes, spheres and capsules as solids,
// triangle meshes as surfaces. Triggers, bodies that move (rigid bodies, kinematic or not)
// and the colliders of navigation agents are left out. Every door obstacle, open or shut,
// becomes a doorway.
NavBuildInput collectStaticGeometry(World& world);

// The default cache folder: $XDG_CACHE_HOME/zazaredu/navmesh, else ~/.cache/zazaredu/navmesh.
std::filesystem::path defaultNavCacheDirectory();

}  // namespace zz
