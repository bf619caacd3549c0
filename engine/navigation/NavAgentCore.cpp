#include "engine/navigation/NavAgentCore.h"
#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace zz {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kArriveEpsilon = 0.01f;    // closer than this to the end counts as there
constexpr float kOptimizeInterval = 0.2f;  // seconds between corridor shortcuts per agent
constexpr float kMaxStep = 0.05f;          // longest simulated step; longer frames are cut up

glm::vec3 vec(const float* p) { return glm::vec3(p[0], p[1], p[2]); }

float horizontalLength(const glm::vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Where a destination may lie from the mesh and still be reached (nearest point used).
glm::vec3 destinationExtents(const NavAgentParams& p) { return glm::vec3(4.0f, p.height, 4.0f); }

}  // namespace

static_assert(NavCorridor::kMaxPath == NavMesh::kMaxPathPolys, "a corridor holds a whole path");

NavAgentCore::NavAgentCore() = default;

NavAgentCore::~NavAgentCore() = default;

bool NavAgentCore::place(NavMesh& mesh, const glm::vec3& feet) {
    glm::vec3 nearest;
    const dtPolyRef ref = mesh.nearestPoly(feet, mesh.placementExtents(), &nearest);
    if (!ref) {
        removeFromMesh();
        return false;
    }
    removeFromMesh();
    _mesh = &mesh;
    _corridor.reset(ref, &nearest.x);
    _pos = _candidate = nearest;
    return true;
}

void NavAgentCore::removeFromMesh() {
    _mesh = nullptr;
    _vel = _desired = glm::vec3(0.0f);
    _pending.reset();
    _velocityOverride.reset();
    _hasPath = _arrived = _stale = false;
    _status = NavPathStatus::Invalid;
    _cornerCount = 0;
    _remainingCache = -1.0f;
}

void NavAgentCore::meshReplaced(NavMesh* mesh) {
    if (!_mesh) return;
    if (!mesh) {
        removeFromMesh();
        return;
    }
    _mesh = mesh;
    _stale = true;
}

void NavAgentCore::relocateAfterMeshChange() {
    const bool wanted = _hasPath || _pending.has_value();
    const glm::vec3 destination = _destination;
    const bool stopped = _stopped;
    if (!place(*_mesh, _pos)) return;
    _stopped = stopped;
    _destination = destination;
    if (wanted) _pending = destination;
}

void NavAgentCore::follow(const glm::vec3& feet) {
    if (!_mesh || _stale) return;
    const glm::vec3 d = feet - _pos;
    if (horizontalLength(d) <= params.radius * 2.0f && std::abs(d.y) <= params.height) {
        _corridor.movePosition(&feet.x, *_mesh);
        _pos = _candidate = vec(_corridor.pos());
        _remainingCache = -1.0f;
        return;
    }
    const bool wanted = _hasPath || _pending.has_value();
    const glm::vec3 destination = _destination;
    const bool stopped = _stopped;
    if (!place(*_mesh, feet)) return;
    _stopped = stopped;
    _destination = destination;
    if (wanted) _pending = destination;
}

bool NavAgentCore::setDestination(const glm::vec3& target) {
    if (!_mesh) return false;
    _pending = target;
    _destination = target;
    return true;
}

void NavAgentCore::resetPath() {
    if (!_mesh) return;
    _pending.reset();
    _hasPath = _arrived = false;
    _status = NavPathStatus::Invalid;
    _cornerCount = 0;
    _desired = glm::vec3(0.0f);
    if (!_stale) _corridor.reset(_corridor.firstPoly(), &_pos.x);
}

void NavAgentCore::setVelocity(const glm::vec3& v) {
    if (!_mesh) return;
    _velocityOverride = v;
    _vel = v;
}

bool NavAgentCore::isPathStale() const { return _mesh && _stale; }

NavPathStatus NavAgentCore::pathStatus() const {
    return hasPath() ? _status : NavPathStatus::Invalid;
}

glm::vec3 NavAgentCore::steeringTarget() const {
    if (!_mesh) return glm::vec3(0.0f);
    if (!_hasPath) return _pos;
    if (_cornerCount > 0) return vec(_corners);
    return _stale ? _destination : vec(_corridor.target());
}

float NavAgentCore::remainingDistance() const {
    if (!hasPath() || _stale) return kInfinity;
    if (_remainingCache >= 0.0f) return _remainingCache;
    float len = 0.0f;
    if (_cornerCount > 0 && (_cornerFlags[_cornerCount - 1] & DT_STRAIGHTPATH_END)) {
        glm::vec3 prev = _pos;
        for (int i = 0; i < _cornerCount; ++i) {
            len += glm::distance(prev, vec(&_corners[i * 3]));
            prev = vec(&_corners[i * 3]);
        }
    } else if (_cornerCount > 0) {
        const std::vector<glm::vec3> corners = pathCorners();
        for (size_t i = 1; i < corners.size(); ++i) len += glm::distance(corners[i - 1], corners[i]);
    } else {
        len = glm::distance(_pos, vec(_corridor.target()));
    }
    _remainingCache = len;
    return len;
}

std::vector<glm::vec3> NavAgentCore::pathCorners() const {
    std::vector<glm::vec3> out;
    if (!hasPath() || _stale) return out;
    std::array<float, NavMesh::kMaxPathPolys * 3> pts;
    const int n = _cornerFinder.straightPath(_corridor, *_mesh->query(), _mesh->serial(), &_pos.x,
                                             _corridor.target(), pts.data(), nullptr, nullptr,
                                             NavMesh::kMaxPathPolys);
    for (int i = 0; i < n; ++i) out.push_back(vec(&pts[i * 3]));
    if (out.empty()) out.push_back(_pos);
    return out;
}

void NavAgentCore::computePath(const glm::vec3& target) {
    _hasPath = _arrived = false;
    _status = NavPathStatus::Invalid;
    _cornerCount = 0;
    _doorwaySerial = _mesh->doorwaySerial();
    _mesh->countPath();
    dtNavMeshQuery* q = _mesh->query();
    dtPolyRef start = _corridor.firstPoly();
    if (!start || !q->isValidPolyRef(start, _mesh->filter())) {
        if (!place(*_mesh, _pos)) return;
        start = _corridor.firstPoly();
    }
    glm::vec3 end;
    const dtPolyRef endRef = _mesh->nearestPoly(target, destinationExtents(params), &end);
    if (!endRef) {
        _corridor.reset(start, &_pos.x);
        return;
    }
    std::array<dtPolyRef, NavMesh::kMaxPathPolys> polys;
    int n = 0;
    const dtStatus st = q->findPath(start, endRef, &_pos.x, &end.x, _mesh->filter(), polys.data(), &n,
                                    NavMesh::kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) {
        _corridor.reset(start, &_pos.x);
        return;
    }
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[n - 1] != endRef;
    if (partial) q->closestPointOnPoly(polys[n - 1], &target.x, &end.x, nullptr);
    _corridor.setCorridor(&end.x, polys.data(), n);
    _hasPath = true;
    _status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    _optimizeTimer = kOptimizeInterval;
}

void NavAgentCore::refreshCorners() {
    dtPolyRef refs[kMaxCorners];
    _cornerCount = _cornerFinder.corners(_corridor, *_mesh->query(), _mesh->serial(), _corners, _cornerFlags, refs,
                                         kMaxCorners);
}

void NavAgentCore::steer(float dt) {
    if (!_mesh) return;
    if (_stale) relocateAfterMeshChange();
    if (!_mesh) return;
    _remainingCache = -1.0f;
    // A door opened or shut since the path was made: the way may be closed or shorter now.
    if (_hasPath && !_pending && _doorwaySerial != _mesh->doorwaySerial()) _pending = _destination;
    if (_pending) {
        const glm::vec3 target = *_pending;
        _pending.reset();
        computePath(target);
    }
    _desired = glm::vec3(0.0f);
    float distToEnd = kInfinity;
    if (_hasPath) {
        refreshCorners();
        _optimizeTimer -= dt;
        if (_optimizeTimer <= 0.0f && _cornerCount > 0) {
            _optimizeTimer = kOptimizeInterval;
            // Shortens the corridor when a later corner is in plain sight.
            _corridor.optimizePathVisibility(&_corners[std::min(1, _cornerCount - 1) * 3],
                                             params.radius * 30.0f, *_mesh);
            refreshCorners();
        }
        if (_cornerCount == 0) {
            distToEnd = 0.0f;
        } else if (_cornerFlags[_cornerCount - 1] & DT_STRAIGHTPATH_END) {
            distToEnd = 0.0f;
            glm::vec3 prev = _pos;
            for (int i = 0; i < _cornerCount; ++i) {
                distToEnd += horizontalLength(vec(&_corners[i * 3]) - prev);
                prev = vec(&_corners[i * 3]);
            }
        }
        if (!_arrived && distToEnd <= std::max(params.stoppingDistance, kArriveEpsilon)) _arrived = true;
        if (!_stopped && !_arrived && _cornerCount > 0) {
            glm::vec3 dir = vec(_corners) - _pos;
            dir.y = 0.0f;
            const float len = horizontalLength(dir);
            if (len > 1e-5f) {
                float speed = std::max(params.speed, 0.0f);
                if (params.autoBraking && distToEnd < kInfinity)
                    speed = std::min(speed, std::sqrt(2.0f * std::max(params.acceleration, 0.1f) *
                                                      (distToEnd - params.stoppingDistance)));
                _desired = dir / len * speed;
            }
        }
    }

    if (_velocityOverride) {
        glm::vec3 v = *_velocityOverride;
        v.y = 0.0f;
        const float desiredLen = horizontalLength(_desired);
        // Root motion: the written length is the speed, the path keeps the direction.
        _vel = desiredLen > 1e-5f ? _desired / desiredLen * horizontalLength(v) : v;
    } else if (_stopped || _arrived) {
        _vel = glm::vec3(0.0f);
    } else {
        glm::vec3 dv = _desired - _vel;
        const float maxDv = std::max(params.acceleration, 0.0f) * dt;
        const float len = glm::length(dv);
        if (len > maxDv && len > 0.0f) dv *= maxDv / len;
        _vel += dv;
    }

    glm::vec3 step = _vel * dt;
    // Never run past the end of the path within one step.
    if (_hasPath && _cornerCount == 1 && (_cornerFlags[0] & DT_STRAIGHTPATH_END)) {
        const float room = horizontalLength(vec(_corners) - _pos);
        const float len = horizontalLength(step);
        if (len > room && len > 0.0f) step *= room / len;
    }
    _candidate = _pos + step;
}

void NavAgentCore::prefetchForSteer() const {
    __builtin_prefetch(this);
    __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
    __builtin_prefetch(&_corridor);
    __builtin_prefetch(_corridor.path());
    _cornerFinder.prefetch();
}

void NavAgentCore::prefetchForMove() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&_corridor);
    __builtin_prefetch(reinterpret_cast<const char*>(&_corridor) + 64);
    __builtin_prefetch(_corridor.path());
}

void NavAgentCore::move(float) {
    if (!_mesh || _stale) return;
    if (_candidate != _pos) {
        _corridor.movePosition(&_candidate.x, *_mesh);
        _pos = vec(_corridor.pos());
    }
    _candidate = _pos;
    _remainingCache = -1.0f;
}

namespace {

constexpr int kMaxNeighbours = 12;

// Bodies the neighbour search tests at once.
constexpr int kSearchLanes = 4;
typedef float Lanes __attribute__((vector_size(16)));
typedef int LaneMask __attribute__((vector_size(16)));
static_assert(sizeof(Lanes) == sizeof(float) * kSearchLanes);

Lanes splat(float v) { return Lanes{v, v, v, v}; }

Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes abs(Lanes v) {
    LaneMask bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= LaneMask{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int64_t cellKey(int x, int z) { return (int64_t(x) << 32) ^ int64_t(uint32_t(z)); }

size_t hashCell(int64_t key) { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32); }

// Agents spread wider than this many cells per agent go into a hashed grid instead of a plain one.
constexpr int64_t kDenseCellsPerAgent = 16;

// The grid cell at (x, z): with the plain grid its index, with the hashed one its slot in the
// open-addressed table, made when new and asked to. -1 for no such cell.
inline int cellOf(NavAgentScratch& s, int x, int z, bool make) {
    if (s.dense) {
        if (x < s.gridX || z < s.gridZ || x >= s.gridX + s.gridWidth || z >= s.gridZ + s.gridDepth) return -1;
        return (z - s.gridZ) * s.gridWidth + (x - s.gridX);
    }
    const int64_t key = cellKey(x, z);
    for (size_t slot = hashCell(key) & s.cellMask;; slot = (slot + 1) & s.cellMask) {
        const int c = s.cellSlots[slot];
        if (c >= 0 && s.cellKeys[c] == key) return c;
        if (c >= 0) continue;
        if (!make) return -1;
        s.cellSlots[slot] = (int)s.cellKeys.size();
        s.cellKeys.push_back(key);
        return s.cellSlots[slot];
    }
}

// Sorts the agents on the mesh by grid cell, by index within a cell: cell c holds
// order[cellStart[c], cellStart[c + 1]), with copies of their bodies beside them in sorted.
void fillGrid(float cell, NavAgentScratch& s) {
    const int n = (int)s.bodies.size();
    s.bodyCells.resize(n);
    s.bodyCellIds.assign(n, -1);
    int minX = 0, minZ = 0, maxX = -1, maxZ = -1;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const NavAgentScratch::Body& b = s.bodies[i];
        if (!b.mesh) continue;
        const int x = (int)std::floor(b.position.x / cell), z = (int)std::floor(b.position.z / cell);
        s.bodyCells[i] = {x, z};
        minX = any ? std::min(minX, x) : x;
        minZ = any ? std::min(minZ, z) : z;
        maxX = any ? std::max(maxX, x) : x;
        maxZ = any ? std::max(maxZ, z) : z;
        any = true;
    }
    const int64_t area = (int64_t(maxX) - minX + 1) * (int64_t(maxZ) - minZ + 1);
    s.dense = area <= std::max<int64_t>(4096, kDenseCellsPerAgent * n);
    s.cellKeys.clear();
    if (s.dense) {
        s.gridX = minX;
        s.gridZ = minZ;
        s.gridWidth = maxX - minX + 1;
        s.gridDepth = maxZ - minZ + 1;
    } else {
        size_t size = 16;
        while (size < size_t(n) * 2) size *= 2;
        s.cellSlots.assign(size, -1);
        s.cellMask = size - 1;
    }
    for (int i = 0; i < n; ++i)
        if (s.bodies[i].mesh) s.bodyCellIds[i] = cellOf(s, s.bodyCells[i].first, s.bodyCells[i].second, true);
    const size_t cells = s.dense ? size_t(area) : s.cellKeys.size();
    s.cellStart.assign(cells + 1, 0);
    for (int i = 0; i < n; ++i)
        if (s.bodyCellIds[i] >= 0) ++s.cellStart[s.bodyCellIds[i] + 1];
    for (size_t c = 0; c < cells; ++c) s.cellStart[c + 1] += s.cellStart[c];
    s.order.resize(s.cellStart[cells]);
    const size_t sortedCount = size_t(s.cellStart[cells]) + kSearchLanes;
    // Past the end: bodies no test finds (infinitely far, no mesh).
    for (auto* v : {&s.sortedX, &s.sortedY, &s.sortedZ, &s.sortedRadius, &s.sortedHeight})
        v->assign(sortedCount, std::numeric_limits<float>::infinity());
    s.sortedMesh.assign(sortedCount, nullptr);
    s.cellFill.assign(s.cellStart.begin(), s.cellStart.end() - 1);
    for (int i = 0; i < n; ++i) {
        if (s.bodyCellIds[i] < 0) continue;
        const int k = s.cellFill[s.bodyCellIds[i]]++;
        s.order[k] = i;
        const NavAgentScratch::Body& b = s.bodies[i];
        s.sortedX[k] = b.position.x;
        s.sortedY[k] = b.position.y;
        s.sortedZ[k] = b.position.z;
        s.sortedRadius[k] = b.radius;
        s.sortedHeight[k] = b.height;
        s.sortedMesh[k] = b.mesh;
    }
}

// Each agent's neighbours, cell by cell in row order and by agent index within a cell (the
// order the pushes are summed in), at most kMaxNeighbours of them.
void findNeighbours(NavAgentScratch& s) {
    const int n = (int)s.bodies.size();
    s.neighbourStart.assign(n + 1, 0);
    // Room for every agent's most; trimmed to what was found at the end.
    s.neighbourList.resize(size_t(n) * kMaxNeighbours);
    int* const list = s.neighbourList.data();
    int* const start = s.neighbourStart.data();
    const int* const order = s.order.data();
    const float *const sx = s.sortedX.data(), *const sy = s.sortedY.data(), *const sz = s.sortedZ.data();
    const float *const sr = s.sortedRadius.data(), *const sh = s.sortedHeight.data();
    const NavMesh* const* const sm = s.sortedMesh.data();
    const int* const cellStart = s.cellStart.data();
    int listed = 0;
    for (int i = 0; i < n; ++i) {
        start[i] = listed;
        const NavAgentScratch::Body& a = s.bodies[i];
        if (!a.mesh) continue;
        const glm::vec3 p = a.position;
        const float radius = a.radius, height = a.height;
        const NavMesh* const mesh = a.mesh;
        const auto [cx, cz] = s.bodyCells[i];
        const int most = listed + kMaxNeighbours;
        // Agents order[from, to): the cells of a stretch of one row.
        // The test of one body, as several lanes side by side: the same operations in the same
        // order on each, so each lane's answer is the one-at-a-time answer.
        const Lanes px = splat(p.x), py = splat(p.y), pz = splat(p.z);
        const Lanes pr = splat(radius), ph = splat(height);
        auto scan = [&](int from, int to) {
            for (int k = from; k < to && listed < most; k += kSearchLanes) {
                const Lanes dx = load(sx + k) - px, dy = load(sy + k) - py, dz = load(sz + k) - pz;
                const Lanes reach = pr + load(sr + k) + splat(0.5f);
                const LaneMask near =
                    (dx * dx + dz * dz < reach * reach) & (abs(dy) < (ph + load(sh + k)) * splat(0.5f));
                // The lanes that passed, as bits, in order; none past the stretch.
                const LaneMask bit = near & LaneMask{1, 2, 4, 8};
                unsigned bits = unsigned(bit[0] | bit[1] | bit[2] | bit[3]);
                if (to - k < kSearchLanes) bits &= (1u << (to - k)) - 1u;
                for (; bits; bits &= bits - 1) {
                    const int lane = __builtin_ctz(bits);
                    const int j = order[k + lane];
                    if (j == i || sm[k + lane] != mesh) continue;
                    list[listed++] = j;
                    if (listed == most) break;
                }
            }
        };
        for (int dz = -1; dz <= 1 && listed < most; ++dz) {
            if (s.dense) {
                // The three cells side by side in a row of the plain grid are one stretch.
                const int z = cz + dz;
                if (z < s.gridZ || z >= s.gridZ + s.gridDepth) continue;
                const int x0 = std::max(cx - 1, s.gridX), x1 = std::min(cx + 1, s.gridX + s.gridWidth - 1);
                const int row = (z - s.gridZ) * s.gridWidth - s.gridX;
                scan(cellStart[row + x0], cellStart[row + x1 + 1]);
                continue;
            }
            for (int dx = -1; dx <= 1 && listed < most; ++dx) {
                const int c = cellOf(s, cx + dx, cz + dz, false);
                if (c >= 0) scan(cellStart[c], cellStart[c + 1]);
            }
        }
    }
    start[n] = listed;
    s.neighbourList.resize(size_t(listed));
}

// Pairs listed both ways: agent j's entry for i beside i's entry for j.
void findMirrors(NavAgentScratch& s) {
    const int n = (int)s.bodies.size();
    const int* const start = s.neighbourStart.data();
    const int* const list = s.neighbourList.data();
    s.mirror.assign(s.neighbourList.size(), -1);
    int* const mirror = s.mirror.data();
    for (int i = 0; i < n; ++i)
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int j = list[k];
            if (j < i) continue;
            for (int m = start[j]; m < start[j + 1]; ++m)
                if (list[m] == i) {
                    mirror[k] = m;
                    mirror[m] = k;
                    break;
                }
        }
}

enum class Push { None, Apart, OnTop };

// Agent a's push from b (i's from j), as the pair's entry in a's list sees it.
[[gnu::always_inline]] inline Push pushOf(const NavAgentScratch::Body& a, const NavAgentScratch::Body& b, int i, int j,
                                          glm::vec2* out) {
    float diffX = a.position.x - b.position.x, diffZ = a.position.z - b.position.z;
    const float r = a.radius + b.radius;
    const float d2 = diffX * diffX + diffZ * diffZ;
    if (d2 > r * r) {
        *out = glm::vec2(0.0f);
        return Push::None;
    }
    const float dist = std::sqrt(d2);
    float push;
    Push kind = Push::Apart;
    if (dist < 1e-4f) {
        // Exactly on top of each other: split along a direction fixed by the pair.
        const float angle = float(std::min(i, j)) * 2.39996f + (i < j ? 0.0f : 3.14159265f);
        diffX = std::cos(angle);
        diffZ = std::sin(angle);
        push = r * 0.5f;
        kind = Push::OnTop;
    } else {
        push = (r - dist) * 0.5f * 0.9f / dist;
        // No number (a position that is none): the other side's sum gets its own.
        if (push != push) kind = Push::OnTop;
    }
    *out = glm::vec2(diffX * push, diffZ * push);
    return kind;
}

// One relaxation round over the candidates: every agent's pushes, summed by component in the
// order of its neighbour list, then every agent moved by its sum.
//
// A pair listed both ways is worked out once. Seen from the other agent, the differences of
// the positions are the same numbers negated (a - b and b - a round alike), the distance,
// the reach and the push are the same, so the push comes out negated to the bit. Only a zero
// difference keeps its sign either way; its products are zeros, and a sum that starts at +0
// never becomes -0, so adding either zero leaves it as it is. Agents on top of each other
// split along directions of their own, and are worked out from each side.
void relaxOnce(NavAgentScratch& s) {
    const int n = (int)s.bodies.size();
    NavAgentScratch::Body* const bodies = s.bodies.data();
    glm::vec3* const displacement = s.displacement.data();
    const int* const start = s.neighbourStart.data();
    const int* const list = s.neighbourList.data();
    const int* const mirror = s.mirror.data();
    s.push.resize(s.neighbourList.size());
    s.pushes.resize(s.neighbourList.size());
    glm::vec2* const push = s.push.data();
    unsigned char* const pushes = s.pushes.data();
    for (int i = 0; i < n; ++i)
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int j = list[k];
            const int m = mirror[k];
            if (m >= 0 && j < i) continue;  // worked out from j's side
            const Push kind = pushOf(bodies[i], bodies[j], i, j, &push[k]);
            pushes[k] = kind != Push::None;
            if (m < 0) continue;
            if (kind == Push::OnTop) {
                pushes[m] = pushOf(bodies[j], bodies[i], j, i, &push[m]) != Push::None;
            } else {
                pushes[m] = pushes[k];
                push[m] = kind == Push::None ? glm::vec2(0.0f) : -push[k];
            }
        }
    for (int i = 0; i < n; ++i) {
        float dispX = 0.0f, dispZ = 0.0f;
        int count = 0;
        // A pair that does not touch adds a zero, which leaves a sum that is never -0 as it is:
        // no branch to guess.
        for (int k = start[i]; k < start[i + 1]; ++k) {
            dispX += push[k].x;
            dispZ += push[k].y;
            count += pushes[k];
        }
        displacement[i] = count ? glm::vec3(dispX, 0.0f, dispZ) : glm::vec3(0.0f);
    }
    for (int i = 0; i < n; ++i) bodies[i].position += displacement[i];
}

}  // namespace

void separateNavAgents(std::span<NavAgentCore* const> agents, NavAgentScratch& s) {
    const int n = (int)agents.size();
    float maxRadius = 0.0f;
    for (NavAgentCore* a : agents) maxRadius = std::max(maxRadius, a->params.radius);
    if (maxRadius <= 0.0f) return;
    const float cell = maxRadius * 2.0f + 0.5f;
    // The agents' candidates side by side: the rounds below read them many times over.
    s.bodies.resize(n);
    for (int i = 0; i < n; ++i) {
        NavAgentCore* a = agents[i];
        s.bodies[i] = {a->candidate(), a->params.radius, a->params.height, a->isOnNavMesh() ? a->mesh() : nullptr};
    }
    fillGrid(cell, s);
    findNeighbours(s);
    findMirrors(s);
    s.displacement.assign(n, glm::vec3(0.0f));
    for (int iter = 0; iter < 4; ++iter) relaxOnce(s);
    for (int i = 0; i < n; ++i) agents[i]->candidate() = s.bodies[i].position;
}

void stepNavAgents(std::span<NavAgentCore* const> agents, float dt, NavAgentScratch& scratch) {
    dt = std::max(dt, 0.0f);
    const int steps = std::max(1, (int)std::ceil(dt / kMaxStep));
    const float h = dt / float(steps);
    for (int s = 0; s < steps; ++s) {
        // Each agent's own data is far from the next one's: it is asked for one agent ahead.
        for (size_t i = 0; i < agents.size(); ++i) {
            if (i + 1 < agents.size()) agents[i + 1]->prefetchForSteer();
            agents[i]->steer(h);
        }
        if (h > 0.0f) separateNavAgents(agents, scratch);
        for (size_t i = 0; i < agents.size(); ++i) {
            if (i + 1 < agents.size()) agents[i + 1]->prefetchForMove();
            agents[i]->move(h);
        }
    }
    for (NavAgentCore* a : agents) a->endFrame();
}

}  // namespace zz
