// Path queries and agent updates on the horde level, ours beside Detour called directly.
#include "HordeLevel.h"
#include "engine/navigation/NavAgentCore.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBaker.h"
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

// Baked on the first call and then shared by all benchmarks here, so the bake is paid once. The
// benchmarks call it before their timed loops.
zz::NavMesh& level() {
    static std::unique_ptr<zz::NavMesh> mesh = [] {
        zz::NavBuildInput in;
        const horde::Block f = horde::floorBlock();
        // The boxes go in as centre and half size, hence the factor on a Block's full size.
        in.addBox(f.center, f.size * 0.5f);
        for (const horde::Block& b : horde::obstacles()) in.addBox(b.center, b.size * 0.5f);
        zz::NavBakeSettings s;
        s.agentRadius = 0.4f;
        s.agentHeight = 1.8f;
        zz::NavBakeResult r = zz::bakeNavMesh(in, s);
        return zz::NavMesh::create(r.data);
    }();
    return *mesh;
}

// Start and end points far apart across the level, the same for both contestants.
const std::vector<std::pair<glm::vec3, glm::vec3>>& queries() {
    static std::vector<std::pair<glm::vec3, glm::vec3>> q = [] {
        // A fixed seed gives the same points in each run, so timings can be compared between runs.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-47.0f, 47.0f);
        std::vector<std::pair<glm::vec3, glm::vec3>> out;
        while (out.size() < 64) {
            glm::vec3 a(d(rng), 0, d(rng)), b(d(rng), 0, d(rng));
            // Tested before the points are moved onto the mesh, so a kept pair may end up slightly
            // under 60 m apart.
            if (glm::distance(a, b) < 60.0f) continue;
            auto sa = level().samplePosition(a, 3.0f), sb = level().samplePosition(b, 3.0f);
            // A pair is kept only if both ends have mesh within 3 m; the loop draws again until 64
            // pairs are found.
            if (sa && sb) out.emplace_back(sa->position, sb->position);
        }
        return out;
    }();
    return q;
}

void BM_PathQuery_Ours(benchmark::State& state) {
    zz::NavMesh& mesh = level();
    const auto& q = queries();
    size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = q[i++ % q.size()];
        zz::NavPath path = mesh.findPath(a, b);
        benchmark::DoNotOptimize(path.corners.data());
    }
}
BENCHMARK(BM_PathQuery_Ours);

void BM_PathQuery_RawDetour(benchmark::State& state) {
    zz::NavMesh& mesh = level();
    dtNavMeshQuery* query = mesh.query();
    const dtQueryFilter* filter = mesh.filter();
    const auto& q = queries();
    const glm::vec3 ext = mesh.placementExtents();
    // Buffers are set up once outside the loop, so the direct calls allocate nothing for their
    // results; a corner takes three floats.
    dtPolyRef polys[zz::NavMesh::kMaxPathPolys];
    float corners[zz::NavMesh::kMaxPathPolys * 3];
    size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = q[i++ % q.size()];
        dtPolyRef sr = 0, er = 0;
        float sp[3], ep[3];
        // findPath works on polygon references, so both ends are first placed on the mesh. This
        // belongs in the timed part, because findPath of our own mesh is also given bare points.
        query->findNearestPoly(&a.x, &ext.x, filter, &sr, sp);
        query->findNearestPoly(&b.x, &ext.x, filter, &er, ep);
        int n = 0, nc = 0;
        query->findPath(sr, er, sp, ep, filter, polys, &n, zz::NavMesh::kMaxPathPolys);
        // The two null arguments are optional outputs, corner flags and polygon references, that
        // are not wanted here.
        query->findStraightPath(sp, ep, polys, n, corners, nullptr, nullptr, &nc, zz::NavMesh::kMaxPathPolys);
        benchmark::DoNotOptimize(corners);
        benchmark::DoNotOptimize(nc);
    }
}
BENCHMARK(BM_PathQuery_RawDetour);

// Agents walking between the corners of the level, updated once per 60 Hz frame.
void BM_AgentsUpdate(benchmark::State& state) {
    zz::NavMesh& mesh = level();
    const int n = int(state.range(0));
    std::vector<std::unique_ptr<zz::NavAgentCore>> agents;
    std::vector<zz::NavAgentCore*> list;
    const glm::vec3 goals[4] = {{40, 0, 40}, {40, 0, -40}, {-40, 0, -40}, {-40, 0, 40}};
    for (int k = 0; k < n; ++k) {
        auto a = std::make_unique<zz::NavAgentCore>();
        a->params.radius = 0.4f;
        a->params.height = 1.8f;
        a->params.speed = 2.0f;
        a->params.stoppingDistance = 1.0f;
        // The same grid as the horde's spawns; 500 agents fill rows 0 to 15.
        a->place(mesh, {-48.0f + float(k % 32) * 3.0f, 0, 48.0f - float(k / 32) * 3.0f});
        a->setDestination(goals[k % 4]);
        // These raw pointers stay valid while the agents vector grows, since only the owning
        // pointers move, not the agents.
        list.push_back(a.get());
        agents.push_back(std::move(a));
    }
    zz::NavAgentScratch scratch;
    zz::stepNavAgents(list, 1.0f / 60.0f, scratch);  // the first paths are not part of the measure
    // Each 30th step, half a simulated second, looks for arrivals. Agent 5 starts towards goal 1;
    // arriving by frame 30 it gets (5 + 1) % 4 = 2. The 1.5 m limit lies above the stopping
    // distance of 1 m, so an agent that has halted there counts as arrived.
    int frame = 0;
    for (auto _ : state) {
        zz::stepNavAgents(list, 1.0f / 60.0f, scratch);
        // Send arrived agents on to the next corner so the crowd keeps walking.
        if (++frame % 30 == 0)
            for (int k = 0; k < n; ++k)
                if (list[k]->remainingDistance() < 1.5f) list[k]->setDestination(goals[(k + frame / 30) % 4]);
    }
    state.counters["agents"] = n;
}
BENCHMARK(BM_AgentsUpdate)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
