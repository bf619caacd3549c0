#include "engine/navigation/NavigationSystem.h"
#include "engine/core/Profiler.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/core/LoadProgress.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCache.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zz {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::filesystem::path defaultNavCacheDirectory() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "zazaredu" / "navmesh";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "zazaredu" / "navmesh";
    // No home: a folder of our own under the temporary directory, made by us, for us only. A name
    // there that someone else made, or a link, means no cache at all rather than a shared one.
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path(ec) / ("zazaredu-navmesh-" + std::to_string(::getuid()));
    if (ec) return {};
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

NavigationSystem::NavigationSystem(World& world)
    : WorldSystem(world), _cacheDir(defaultNavCacheDirectory()), _source(collectStaticGeometry) {}

NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* a : _agents) a->core().meshReplaced(nullptr);
}

void NavigationSystem::setBakeSettings(const NavBakeSettings& settings) {
    if (settings == _settings && !_dirty && _mesh) return;
    _settings = settings;
    _dirty = true;
}

NavBakeProgress NavigationSystem::progressReporter() {
    if (_progress) return _progress;
    // Into the world's load progress: the last stage of a scene load, or a bake of its own
    // (which writes its own lines headless once it has run a second).
    return [this](float fraction) { world().system<LoadProgress>().reportBake(fraction); };
}

bool NavigationSystem::bake() { return bake(_source ? _source(world()) : NavBuildInput{}); }

bool NavigationSystem::bake(const NavBuildInput& input) {
    const auto start = std::chrono::steady_clock::now();
    _dirty = false;
    _report = BakeReport{};
    if (input.empty()) {
        _report.message = "the scene has no static geometry to walk on";
        replaceMesh(nullptr);
        return false;
    }
    const uint64_t key = NavMeshCache::key(input, _settings);
    _report.key = key;
    std::optional<NavMeshData> data;
    const bool useCache = !_cacheDir.empty();
    NavMeshCache cache(_cacheDir);
    if (useCache) {
        std::string why;
        data = cache.load(key, &why);
        // The key covers the settings, so a file whose own settings differ was not written by us.
        if (data && !(data->settings == _settings.sanitized())) {
            data.reset();
            why = cache.fileFor(key).string() + ": settings that do not match its name";
        }
        _report.fromCache = data.has_value();
        if (!data) _report.message = why;
    }
    if (!data) {
        NavBakeResult result = bakeNavMesh(input, _settings, progressReporter());
        if (!_progress) world().system<LoadProgress>().reportBake(1.0f);
        if (!result.ok) {
            _report.message = "navigation mesh bake failed: " + result.error;
            std::fprintf(stderr, "%s\n", _report.message.c_str());
            replaceMesh(nullptr);
            return false;
        }
        data = std::move(result.data);
        std::string why;
        if (useCache && !cache.store(key, *data, &why)) _report.message = "cache not written: " + why;
    }
    std::string why;
    std::unique_ptr<NavMesh> mesh = NavMesh::create(*data, &why);
    if (!mesh && _report.fromCache) {
        // A cached file that Detour refuses is rebuilt rather than trusted.
        std::error_code ec;
        std::filesystem::remove(cache.fileFor(key), ec);
        return bake(input);
    }
    if (!mesh) {
        _report.message = "navigation mesh unusable: " + why;
        replaceMesh(nullptr);
        return false;
    }
    _report.ok = true;
    _report.polygons = mesh->polygonCount();
    _report.bytes = mesh->byteSize();
    _report.seconds = secondsSince(start);
    if (_report.seconds > 1.0 && !_progress)
        std::fprintf(stderr, "Navigation mesh ready in %.1f s (%d polygons)\n", _report.seconds,
                     _report.polygons);
    replaceMesh(std::move(mesh));
    return true;
}

void NavigationSystem::replaceMesh(std::unique_ptr<NavMesh> mesh) {
    if (_mesh) _pathsComputed += _mesh->pathsComputed();
    for (NavMeshAgent* a : _agents) a->core().meshReplaced(mesh.get());
    _mesh = std::move(mesh);
    _doorwaysDirty = true;
}

void NavigationSystem::refreshDoorways() {
    _doorwaysDirty = false;
    if (!_mesh) return;
    std::vector<NavBuildInput::Doorway> closed;
    for (NavMeshObstacle* o : world().findObjectsOfType<NavMeshObstacle>())
        if (o->isActiveAndEnabled()) closed.push_back(o->doorway());
    _mesh->setClosedDoorways(closed);
}

NavMesh* NavigationSystem::navMesh() {
    if (_dirty) bake();
    return _mesh.get();
}

std::optional<NavSampleHit> NavigationSystem::samplePosition(const glm::vec3& point, float maxDistance) {
    NavMesh* mesh = navMesh();
    return mesh ? mesh->samplePosition(point, maxDistance) : std::nullopt;
}

NavPath NavigationSystem::calculatePath(const glm::vec3& from, const glm::vec3& to) {
    NavMesh* mesh = navMesh();
    return mesh ? mesh->findPath(from, to) : NavPath{};
}

void NavigationSystem::addAgent(NavMeshAgent& agent) {
    if (std::find(_agents.begin(), _agents.end(), &agent) == _agents.end()) _agents.push_back(&agent);
}

void NavigationSystem::removeAgent(NavMeshAgent& agent) {
    auto it = std::find(_agents.begin(), _agents.end(), &agent);
    if (it != _agents.end()) _agents.erase(it);
}

void NavigationSystem::beginFrame() {
    if (_dirty) bake();
    if (_doorwaysDirty) refreshDoorways();
}

void NavigationSystem::animate(float dt) {
    ZZ_PROFILE_SCOPE("Navigation");
    NavMesh* mesh = navMesh();
    // A door shut during this frame's updates stops agents before they move.
    if (_doorwaysDirty) refreshDoorways();
    _cores.clear();
    for (NavMeshAgent* a : _agents) {
        a->beforeStep(mesh);
        if (a->core().isOnNavMesh()) _cores.push_back(&a->core());
    }
    stepNavAgents(_cores, dt, _scratch);
    // Copying positions to objects may run game code (transform listeners), so work on a copy.
    _stepping = _agents;
    for (NavMeshAgent* a : _stepping) a->afterStep(dt);
}

void NavigationSystem::sceneUnloaded() {
    replaceMesh(nullptr);
    _dirty = true;
}

}  // namespace zz
