// Agents walk through our own corridor, which takes short cuts of its own inside the polygon an
// agent stands on; where it stands and which polygons it keeps must be Detour's path corridor's,
// bit for bit, or agents would walk differently. Each case drives both the same way over a
// baked mesh and compares them after every change.
#include "NavTestScenes.h"
#include "engine/navigation/NavCornerFinder.h"
#include "engine/navigation/NavCorridor.h"
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <random>
#include <string>

using namespace zz;

namespace {

using navtest::Level;
using navtest::pillars;

// Ramps and a tilted floor: polygons whose surface is not level.
NavBuildInput slopes() {
    NavBuildInput in;
    in.addBox(glm::rotate(glm::mat4(1.0f), 0.05f, glm::vec3(0.3f, 0, 1)), {0, -0.5f, 0}, {20, 0.5f, 20});
    for (int i = 0; i < 6; ++i) {
        const float a = 0.5f * float(i);
        const glm::vec3 at{-12.0f + float(i % 3) * 12.0f, 0.3f, -8.0f + float(i / 3) * 16.0f};
        glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), at), a, glm::vec3(0, 1, 0));
        in.addBox(glm::rotate(m, 0.15f, glm::vec3(1, 0, 0)), {0, 0, 0}, {2.5f, 0.3f, 4});
    }
    in.addBox({4, 1.5f, 2}, {0.4f, 1.5f, 6});
    return in;
}

std::vector<Level> levels() {
    return {{"FloorWithBoxOneTile", navtest::floorWithBox(), 128},
            {"FloorWithBoxSmallTiles", navtest::floorWithBox(), 16},
            {"PillarsLargeTiles", pillars(), 128},
            {"PillarsSmallTiles", pillars(), 24},
            {"SlopesLargeTiles", slopes(), 128},
            {"SlopesTinyTiles", slopes(), 16}};
}

std::string describe(const float* p) {
    char s[96];
    std::snprintf(s, sizeof s, "(%a, %a, %a)", double(p[0]), double(p[1]), double(p[2]));
    return s;
}

// The two corridors stand at the same point (to the bit) over the same polygons.
void expectSame(const NavCorridor& mine, const dtPathCorridor& theirs, const std::string& where) {
    ASSERT_EQ(mine.count(), theirs.getPathCount()) << where;
    EXPECT_EQ(std::memcmp(mine.pos(), theirs.getPos(), sizeof(float) * 3), 0)
        << where << ": at " << describe(mine.pos()) << ", Detour at " << describe(theirs.getPos());
    EXPECT_EQ(std::memcmp(mine.target(), theirs.getTarget(), sizeof(float) * 3), 0) << where;
    EXPECT_EQ(std::memcmp(mine.path(), theirs.getPath(), sizeof(dtPolyRef) * mine.count()), 0) << where;
}

class NavCorridorMatchesDetour : public ::testing::TestWithParam<Level> {
protected:
    void SetUp() override {
        NavBakeSettings s = navtest::testSettings();
        s.tileSize = GetParam().tileSize;
        mesh = navtest::bake(GetParam().input, s);
        ASSERT_TRUE(mesh);
        theirs.init(NavCorridor::kMaxPath);
    }

    glm::vec3 randomPoint() { return navtest::randomPointOn(*mesh, random); }

    // Puts both on a fresh path; false when there is none.
    bool newPath(const glm::vec3& from, const glm::vec3& to) {
        dtPolyRef polys[NavCorridor::kMaxPath];
        navtest::FoundPath found;
        if (!navtest::findPolys(*mesh, from, to, polys, NavCorridor::kMaxPath, found)) return false;
        theirs.reset(found.startRef, &found.start.x);
        mine.reset(found.startRef, &found.start.x);
        theirs.setCorridor(&found.end.x, polys, found.count);
        mine.setCorridor(&found.end.x, polys, found.count);
        return true;
    }

    void move(const glm::vec3& to, const std::string& where) {
        const bool a = mine.movePosition(&to.x, *mesh);
        const bool b = theirs.movePosition(&to.x, mesh->query(), mesh->filter());
        EXPECT_EQ(a, b) << where;
        expectSame(mine, theirs, where);
    }

    void shortcut(const float* next, float range, const std::string& where) {
        mine.optimizePathVisibility(next, range, *mesh);
        theirs.optimizePathVisibility(next, range, mesh->query(), mesh->filter());
        expectSame(mine, theirs, where);
    }

    glm::vec3 pos() const { return {theirs.getPos()[0], theirs.getPos()[1], theirs.getPos()[2]}; }

    // One step of an agent towards its next corner: mostly a short step, now and then shoved
    // aside, pushed back off its polygon, or standing still; sometimes a shortcut instead.
    void walk(int step, const std::string& where) {
        float corners[4 * 3];
        unsigned char flags[4];
        dtPolyRef refs[4];
        const int n = theirs.findCorners(corners, flags, refs, 4, mesh->query(), mesh->filter());
        if (n == 0) return;
        std::uniform_real_distribution<float> shove(-0.3f, 0.3f);
        std::uniform_int_distribution<int> roll(0, 11);
        const int r = roll(random);
        if (r == 1) return shortcut(&corners[std::min(1, n - 1) * 3], 12.0f, where + " (shortcut)");
        glm::vec3 d = glm::vec3(corners[0], corners[1], corners[2]) - pos();
        d.y = 0.0f;
        const float len = glm::length(d);
        glm::vec3 next = pos();
        if (r != 0) next += len > 0.06f ? d / len * 0.06f : d;
        if (r >= 8) next += glm::vec3(shove(random), 0, shove(random));
        if (r == 11) next.y += shove(random) * 3.0f;  // off the surface, up or down
        if (step % 53 == 17) next -= (len > 0.0f ? d / len : glm::vec3(1, 0, 0)) * 2.5f;  // into a wall, maybe
        move(next, where);
    }

    std::unique_ptr<NavMesh> mesh;
    dtPathCorridor theirs;
    NavCorridor mine;
    std::mt19937 random{11};
};

TEST_P(NavCorridorMatchesDetour, AlongWalkedCorridorsWithTheCornersOfEitherCorridor) {
    NavCornerFinder finder;
    for (int trip = 0; trip < 25; ++trip) {
        if (!newPath(randomPoint(), randomPoint())) continue;
        for (int step = 0; step < 500; ++step) {
            const std::string where = "trip " + std::to_string(trip) + " step " + std::to_string(step);
            walk(step, where);
            // The corners found through our corridor, whose polygons the finder keeps while its
            // path version stays, are Detour's.
            float a[4 * 3], b[4 * 3];
            unsigned char fa[4], fb[4];
            dtPolyRef ra[4], rb[4];
            const int n = finder.corners(mine, *mesh->query(), mesh->serial(), a, fa, ra, 4);
            const int m = theirs.findCorners(b, fb, rb, 4, mesh->query(), mesh->filter());
            ASSERT_EQ(n, m) << where;
            EXPECT_EQ(std::memcmp(a, b, sizeof(float) * 3 * n), 0) << where;
            EXPECT_EQ(std::memcmp(ra, rb, sizeof(dtPolyRef) * n), 0) << where;
            if (HasFailure()) return;
            if (step % 125 == 124 && !newPath(pos(), randomPoint())) break;
        }
    }
}

TEST_P(NavCorridorMatchesDetour, PolygonsShutAroundTheAgent) {
    // A door shuts on the polygons next to the agent's: steps that would cross into them stop
    // at the border, as the filter refuses them.
    dtNavMesh& detour = *mesh->detourMesh();
    int shutSteps = 0;
    for (int trip = 0; trip < 20; ++trip) {
        if (!newPath(randomPoint(), randomPoint()) || theirs.getPathCount() < 3) continue;
        const dtPolyRef shut = theirs.getPath()[1];
        unsigned short flags = 0;
        detour.getPolyFlags(shut, &flags);
        detour.setPolyFlags(shut, flags | NavMesh::kClosedFlag);
        for (int step = 0; step < 200 && !HasFailure(); ++step) {
            walk(step, "trip " + std::to_string(trip) + " step " + std::to_string(step) + " (shut)");
            ++shutSteps;
        }
        detour.setPolyFlags(shut, flags);
        if (HasFailure()) return;
    }
    EXPECT_GT(shutSteps, 0);
}

TEST_P(NavCorridorMatchesDetour, OddSteps) {
    // A path that comes back to the polygon it starts on; a target that is no number; a target
    // far outside the polygon; standing still.
    ASSERT_TRUE(newPath(randomPoint(), randomPoint()));
    const dtPolyRef first = theirs.getPath()[0];
    std::vector<dtPolyRef> loop{first};
    for (int i = 1; i < theirs.getPathCount(); ++i) loop.push_back(theirs.getPath()[i]);
    loop.push_back(first);
    const float target[3] = {theirs.getTarget()[0], theirs.getTarget()[1], theirs.getTarget()[2]};
    if (loop.size() < size_t(NavCorridor::kMaxPath)) {
        theirs.setCorridor(target, loop.data(), (int)loop.size());
        mine.setCorridor(target, loop.data(), (int)loop.size());
        move(pos() + glm::vec3(0.001f, 0, 0.001f), "within a polygon that comes again at the end");
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Inside the polygon seen from above, but no point: Detour refuses the step.
    move(glm::vec3(nan, 0, 0), "to no number");
    move(pos() * glm::vec3(1, nan, 1), "to a height that is no number");
    move(pos() + glm::vec3(0, inf, 0), "to an infinite height");
    move(pos(), "standing still");
    move(pos() + glm::vec3(30, 0, -30), "far away");
    move(pos() + glm::vec3(0, 5, 0), "straight up");
}

TEST_P(NavCorridorMatchesDetour, ARebakeWithTheSameReferencesElsewhere) {
    // The level moved a little and was baked again: the polygon the corridor stands on has the
    // same reference on the new mesh but other corners and another height.
    const glm::vec3 shift{0.7f, 0.3f, 0.4f};
    ASSERT_TRUE(newPath({-8, 0, -8}, {8, 0, 8}));
    for (int step = 0; step < 30; ++step) walk(step, "first mesh step " + std::to_string(step));
    NavBakeSettings s = navtest::testSettings();
    s.tileSize = GetParam().tileSize;
    NavBuildInput moved = GetParam().input;
    for (auto& m : moved.meshes)
        for (glm::vec3& v : m.vertices) v += shift;
    std::unique_ptr<NavMesh> old = std::move(mesh);
    mesh = navtest::bake(moved, s);
    ASSERT_TRUE(mesh);
    for (int step = 0; step < 200 && !HasFailure(); ++step) walk(step, "second mesh step " + std::to_string(step));
}

INSTANTIATE_TEST_SUITE_P(Levels, NavCorridorMatchesDetour, ::testing::ValuesIn(levels()),
                         [](const ::testing::TestParamInfo<Level>& info) { return info.param.name; });

// Two platforms 3 m apart, joined only by an off-mesh link, in one tile made by hand.
std::unique_ptr<NavMesh> platformsWithALink() {
    NavBakeSettings s = navtest::testSettings();
    s.cellSize = 0.2f;
    s.cellHeight = 0.2f;
    s.tileSize = 64;  // 12.8 m
    s = s.sanitized();
    const float cs = s.cellSize, ch = s.cellHeight;
    // Quantized corners: platform A over cells x 5..20, z 5..40; platform B over x 35..50.
    const unsigned short verts[] = {5, 0, 5, 5, 0, 40, 20, 0, 40, 20, 0, 5, 35, 0, 5, 35, 0, 40, 50, 0, 40, 50, 0, 5};
    const int nvp = 6;
    unsigned short polys[2 * nvp * 2];
    std::fill(std::begin(polys), std::end(polys), (unsigned short)0xffff);
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k) {
            polys[p * nvp * 2 + k] = (unsigned short)(p * 4 + (3 - k));  // clockwise seen from above
            polys[p * nvp * 2 + nvp + k] = 0xffff;  // walls all round
        }
    unsigned short polyFlags[] = {NavMesh::kWalkFlag, NavMesh::kWalkFlag};
    unsigned char polyAreas[] = {0, 0};
    const float linkVerts[] = {3.9f, 0.0f, 4.5f, 7.1f, 0.0f, 4.5f};
    const float linkRad[] = {0.5f};
    unsigned short linkFlags[] = {NavMesh::kWalkFlag};
    unsigned char linkAreas[] = {0};
    unsigned char linkDir[] = {DT_OFFMESH_CON_BIDIR};
    unsigned int linkIds[] = {1};
    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof(p));
    p.verts = verts;
    p.vertCount = 8;
    p.polys = polys;
    p.polyFlags = polyFlags;
    p.polyAreas = polyAreas;
    p.polyCount = 2;
    p.nvp = nvp;
    p.offMeshConVerts = linkVerts;
    p.offMeshConRad = linkRad;
    p.offMeshConFlags = linkFlags;
    p.offMeshConAreas = linkAreas;
    p.offMeshConDir = linkDir;
    p.offMeshConUserID = linkIds;
    p.offMeshConCount = 1;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    p.bmin[0] = 0;
    p.bmin[1] = 0;
    p.bmin[2] = 0;
    p.bmax[0] = float(s.tileSize) * cs;
    p.bmax[1] = 2;
    p.bmax[2] = float(s.tileSize) * cs;
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;
    NavMeshData nd;
    nd.origin = {0, 0, 0};
    nd.tileWidth = float(s.tileSize) * cs;
    nd.maxTiles = 1;
    nd.maxPolysPerTile = 8;
    nd.settings = s;
    nd.tiles.emplace_back(data, data + size);
    dtFree(data);
    std::string error;
    auto mesh = NavMesh::create(nd, &error);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

TEST(NavCorridor, AcrossAnOffMeshLinkAsDetour) {
    std::unique_ptr<NavMesh> mesh = platformsWithALink();
    ASSERT_TRUE(mesh);
    const glm::vec3 from{2, 0, 4}, to{9, 0, 4};
    glm::vec3 start, end;
    const dtPolyRef startRef = mesh->nearestPoly(from, {1, 1, 1}, &start);
    const dtPolyRef endRef = mesh->nearestPoly(to, {1, 1, 1}, &end);
    ASSERT_TRUE(startRef && endRef && startRef != endRef);
    dtPolyRef path[8];
    int n = 0;
    mesh->query()->findPath(startRef, endRef, &start.x, &end.x, mesh->filter(), path, &n, 8);
    ASSERT_EQ(n, 3) << "platform, link, platform";
    const dtMeshTile* tile = nullptr;
    const dtPoly* link = nullptr;
    mesh->detourMesh()->getTileAndPolyByRef(path[1], &tile, &link);
    ASSERT_EQ(link->getType(), DT_POLYTYPE_OFFMESH_CONNECTION);

    dtPathCorridor theirs;
    theirs.init(NavCorridor::kMaxPath);
    NavCorridor mine;
    // Walking up to the link on the first platform, then on past its start, into the gap.
    theirs.reset(startRef, &start.x);
    mine.reset(startRef, &start.x);
    theirs.setCorridor(&end.x, path, n);
    mine.setCorridor(&end.x, path, n);
    for (float x = 2.0f; x < 6.0f; x += 0.1f) {
        const glm::vec3 next{x, 0, 4.5f};
        EXPECT_EQ(mine.movePosition(&next.x, *mesh), theirs.movePosition(&next.x, mesh->query(), mesh->filter()));
        expectSame(mine, theirs, "at x " + std::to_string(x));
    }
    // Standing on the link itself (an agent that took it), stepping along it.
    const float onLink[3] = {5.5f, 0.0f, 4.5f};
    theirs.reset(path[1], onLink);
    mine.reset(path[1], onLink);
    theirs.setCorridor(&end.x, path + 1, n - 1);
    mine.setCorridor(&end.x, path + 1, n - 1);
    for (float x = 5.6f; x < 7.5f; x += 0.1f) {
        const glm::vec3 next{x, 0, 4.5f};
        EXPECT_EQ(mine.movePosition(&next.x, *mesh), theirs.movePosition(&next.x, mesh->query(), mesh->filter()));
        expectSame(mine, theirs, "on the link at x " + std::to_string(x));
    }
}

TEST(NavCorridor, PathVersionChangesWithThePolygonsOnly) {
    std::unique_ptr<NavMesh> mesh = navtest::bake(navtest::floorWithBox());
    ASSERT_TRUE(mesh);
    glm::vec3 start, end;
    const dtPolyRef startRef = mesh->nearestPoly({-8, 0, -8}, {2, 2, 2}, &start);
    const dtPolyRef endRef = mesh->nearestPoly({8, 0, 8}, {2, 2, 2}, &end);
    dtPolyRef path[64];
    int n = 0;
    mesh->query()->findPath(startRef, endRef, &start.x, &end.x, mesh->filter(), path, &n, 64);
    ASSERT_GT(n, 1);
    NavCorridor a, b;
    EXPECT_NE(a.pathVersion(), b.pathVersion()) << "two corridors never share a version";
    a.reset(startRef, &start.x);
    a.setCorridor(&end.x, path, n);
    const uint64_t walking = a.pathVersion();
    const glm::vec3 near = start + glm::vec3(0.01f, 0, 0.01f);
    ASSERT_TRUE(a.movePosition(&near.x, *mesh));
    EXPECT_EQ(a.count(), n);
    EXPECT_EQ(a.pathVersion(), walking) << "a step within the first polygon keeps the polygons";
    a.reset(startRef, &start.x);
    EXPECT_NE(a.pathVersion(), walking);
}

}  // namespace
