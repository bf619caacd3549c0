// The corner finder keeps portals and answers from call to call; whatever it keeps, its corners
// and straight paths must be Detour's own, bit for bit, or agents would walk differently. Each
// case walks corridors over a baked mesh the way agents do (steps towards the next corner with
// a sideways shove, pauses, shortcuts, new destinations) and asks both at every step.
#include "NavTestScenes.h"
#include "engine/navigation/NavCornerFinder.h"
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <random>
#include <string>

using namespace zz;

namespace {

using navtest::Level;
using navtest::pillars;

// Turned walls and a ramp across tile borders.
NavBuildInput turned() {
    NavBuildInput in;
    in.addBox({0, -0.5f, 0}, {20, 0.5f, 20});
    for (int i = 0; i < 12; ++i) {
        const float a = 0.37f * float(i) + 0.2f;
        glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {-14.0f + float(i % 4) * 9.3f, 1.5f, -13.0f + float(i / 4) * 11.1f}), a, glm::vec3(0, 1, 0));
        in.addBox(m, {0, 0, 0}, {2.5f, 1.5f, 0.35f});
    }
    glm::mat4 ramp = glm::rotate(glm::translate(glm::mat4(1.0f), {3, 0.2f, 12}), 0.12f, glm::vec3(1, 0, 0.3f));
    in.addBox(ramp, {0, 0, 0}, {3, 0.3f, 5});
    return in;
}

std::vector<Level> levels() {
    return {{"FloorWithBoxOneTile", navtest::floorWithBox(), 128},
            {"FloorWithBoxSmallTiles", navtest::floorWithBox(), 16},
            {"PillarsLargeTiles", pillars(), 128},
            {"PillarsSmallTiles", pillars(), 24},
            {"TurnedWallsSmallTiles", turned(), 20},
            {"TurnedWallsTinyTiles", turned(), 16}};
}

class NavCornerFinderMatchesDetour : public ::testing::TestWithParam<Level> {
protected:
    void SetUp() override {
        NavBakeSettings s = navtest::testSettings();
        s.tileSize = GetParam().tileSize;
        mesh = navtest::bake(GetParam().input, s);
        ASSERT_TRUE(mesh);
        corridor.init(NavMesh::kMaxPathPolys);
    }

    glm::vec3 randomPoint() { return navtest::randomPointOn(*mesh, random); }

    // Puts the corridor on a fresh path; false when there is none.
    bool newPath(const glm::vec3& from, const glm::vec3& to) {
        dtPolyRef polys[NavMesh::kMaxPathPolys];
        navtest::FoundPath found;
        if (!navtest::findPolys(*mesh, from, to, polys, NavMesh::kMaxPathPolys, found)) return false;
        corridor.reset(found.startRef, &found.start.x);
        corridor.setCorridor(&found.end.x, polys, found.count);
        return true;
    }

    void expectSameCorners(int maxCorners, const std::string& where) {
        float mine[16 * 3], theirs[16 * 3];
        unsigned char mineFlags[16], theirFlags[16];
        dtPolyRef mineRefs[16], theirRefs[16];
        const int n = finder.corners(corridor, *mesh->query(), mesh->serial(), mine, mineFlags, mineRefs, maxCorners);
        const int m = corridor.findCorners(theirs, theirFlags, theirRefs, maxCorners, mesh->query(), mesh->filter());
        ASSERT_EQ(n, m) << where;
        EXPECT_EQ(std::memcmp(mine, theirs, sizeof(float) * 3 * n), 0) << where;
        EXPECT_EQ(std::memcmp(mineFlags, theirFlags, n), 0) << where;
        EXPECT_EQ(std::memcmp(mineRefs, theirRefs, sizeof(dtPolyRef) * n), 0) << where;
    }

    void expectSameStraightPath(int maxPoints, const std::string& where) {
        std::vector<float> mine(maxPoints * 3), theirs(maxPoints * 3);
        std::vector<unsigned char> mineFlags(maxPoints), theirFlags(maxPoints);
        std::vector<dtPolyRef> mineRefs(maxPoints), theirRefs(maxPoints);
        const int n = finder.straightPath(corridor, *mesh->query(), mesh->serial(), corridor.getPos(),
                                          corridor.getTarget(), mine.data(), mineFlags.data(), mineRefs.data(),
                                          maxPoints);
        int m = 0;
        mesh->query()->findStraightPath(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                                        corridor.getPathCount(), theirs.data(), theirFlags.data(), theirRefs.data(),
                                        &m, maxPoints);
        ASSERT_EQ(n, m) << where;
        EXPECT_EQ(std::memcmp(mine.data(), theirs.data(), sizeof(float) * 3 * n), 0) << where;
        EXPECT_EQ(std::memcmp(mineFlags.data(), theirFlags.data(), n), 0) << where;
        EXPECT_EQ(std::memcmp(mineRefs.data(), theirRefs.data(), sizeof(dtPolyRef) * n), 0) << where;
    }

    // One step of an agent: towards its next corner, shoved aside now and then, sometimes
    // standing still, sometimes shortening its corridor.
    void walk(int step) {
        float corners[4 * 3];
        unsigned char flags[4];
        dtPolyRef refs[4];
        const int n = corridor.findCorners(corners, flags, refs, 4, mesh->query(), mesh->filter());
        if (n == 0) return;
        std::uniform_real_distribution<float> shove(-0.15f, 0.15f);
        std::uniform_int_distribution<int> roll(0, 9);
        const int r = roll(random);
        if (r == 0) return;  // at rest: the same position again
        if (r == 1) {
            // A shortcut from where it stands: the same position, another corridor.
            corridor.optimizePathVisibility(&corners[std::min(1, n - 1) * 3], 12.0f, mesh->query(), mesh->filter());
            return;
        }
        const glm::vec3 pos(corridor.getPos()[0], corridor.getPos()[1], corridor.getPos()[2]);
        const glm::vec3 to(corners[0], corners[1], corners[2]);
        glm::vec3 d = to - pos;
        d.y = 0.0f;
        const float len = glm::length(d);
        glm::vec3 next = pos + (len > 0.04f ? d / len * 0.04f : d);
        if (r >= 7) next += glm::vec3(shove(random), 0, shove(random));
        // Now and then a shove backwards, off the corridor's first polygon.
        if (step % 97 == 13) next -= (len > 0.0f ? d / len : glm::vec3(0)) * 1.5f;
        corridor.movePosition(&next.x, mesh->query(), mesh->filter());
    }

    std::unique_ptr<NavMesh> mesh;
    dtPathCorridor corridor;
    NavCornerFinder finder;
    std::mt19937 random{7};
};

TEST_P(NavCornerFinderMatchesDetour, AlongWalkedCorridors) {
    for (int trip = 0; trip < 30; ++trip) {
        if (!newPath(randomPoint(), randomPoint())) continue;
        for (int step = 0; step < 600; ++step) {
            const std::string where = "trip " + std::to_string(trip) + " step " + std::to_string(step);
            expectSameCorners(4, where);
            if (step % 10 == 0) expectSameCorners(2, where + " (2 corners)");
            if (step % 25 == 0) {
                expectSameStraightPath(NavMesh::kMaxPathPolys, where + " (whole path)");
                expectSameStraightPath(3, where + " (3 points)");
            }
            if (HasFatalFailure() || HasFailure()) return;
            walk(step);
            // A new destination from where the agent stands, now and then.
            if (step % 150 == 149) {
                const glm::vec3 pos(corridor.getPos()[0], corridor.getPos()[1], corridor.getPos()[2]);
                if (!newPath(pos, randomPoint())) break;
            }
        }
    }
}

TEST_P(NavCornerFinderMatchesDetour, AfterADetourFarAhead) {
    // A door shuts somewhere far along the path: the agent asks again for the same destination
    // and gets a corridor that starts alike and ends another way.
    dtNavMesh& detour = *mesh->detourMesh();
    int detours = 0;
    for (int trip = 0; trip < 60; ++trip) {
        if (!newPath(randomPoint(), randomPoint()) || corridor.getPathCount() < 8) continue;
        for (int step = 0; step < 40; ++step) walk(step);
        expectSameCorners(4, "trip " + std::to_string(trip) + " before");
        const int n = corridor.getPathCount();
        if (n < 6) continue;
        const dtPolyRef shut = corridor.getPath()[n - 3];
        unsigned short flags = 0;
        detour.getPolyFlags(shut, &flags);
        detour.setPolyFlags(shut, flags | NavMesh::kClosedFlag);
        const glm::vec3 pos(corridor.getPos()[0], corridor.getPos()[1], corridor.getPos()[2]);
        const glm::vec3 target(corridor.getTarget()[0], corridor.getTarget()[1], corridor.getTarget()[2]);
        const std::vector<dtPolyRef> before(corridor.getPath(), corridor.getPath() + n);
        const bool found = newPath(pos, target);
        detour.setPolyFlags(shut, flags);
        if (!found) continue;
        if (std::vector<dtPolyRef>(corridor.getPath(), corridor.getPath() + corridor.getPathCount()) != before)
            ++detours;
        expectSameCorners(4, "trip " + std::to_string(trip) + " after the detour");
        expectSameStraightPath(NavMesh::kMaxPathPolys, "trip " + std::to_string(trip) + " after, whole path");
        if (HasFailure()) return;
    }
    EXPECT_GT(detours, 0);
}

TEST_P(NavCornerFinderMatchesDetour, StandingOnAPortalOrAHairFromIt) {
    // Detour passes over a first portal the start lies on (closer than 1 mm); just beyond that
    // the portal still counts.
    int checked = 0;
    for (int trip = 0; trip < 40 && checked < 60; ++trip) {
        if (!newPath(randomPoint(), randomPoint()) || corridor.getPathCount() < 2) continue;
        std::vector<dtPolyRef> path(corridor.getPath(), corridor.getPath() + corridor.getPathCount());
        const glm::vec3 target(corridor.getTarget()[0], corridor.getTarget()[1], corridor.getTarget()[2]);
        float crossings[16 * 3];
        unsigned char flags[16];
        dtPolyRef refs[16];
        int n = 0;
        mesh->query()->findStraightPath(corridor.getPos(), &target.x, path.data(), (int)path.size(), crossings, flags,
                                        refs, &n, 16, DT_STRAIGHTPATH_ALL_CROSSINGS);
        // The first crossing after the start lies on the portal into the second polygon.
        if (n < 2 || refs[1] != path[1]) continue;
        const glm::vec3 onPortal(crossings[3], crossings[4], crossings[5]);
        const glm::vec3 along = glm::normalize(glm::vec3(crossings[3] - crossings[0], 0, crossings[5] - crossings[2]));
        for (float back : {0.0f, 0.0004f, 0.0015f, 0.01f}) {
            const glm::vec3 at = onPortal - along * back;
            corridor.reset(path[0], &at.x);
            corridor.setCorridor(&target.x, path.data(), (int)path.size());
            expectSameCorners(4, "trip " + std::to_string(trip) + ", " + std::to_string(back) + " m before the portal");
            expectSameStraightPath(NavMesh::kMaxPathPolys, "trip " + std::to_string(trip) + ", whole path");
            if (HasFailure()) return;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_P(NavCornerFinderMatchesDetour, OnAnotherMeshForgetsThePortalsOfTheFirst) {
    // The level moved a little: the same polygon references, other portals.
    const glm::vec3 from{-8, 0, -8}, to{8, 0, 8}, shift{0.5f, 0, 0.25f};
    ASSERT_TRUE(newPath(from, to));
    expectSameCorners(4, "first mesh");
    expectSameStraightPath(NavMesh::kMaxPathPolys, "first mesh, whole path");
    const std::vector<dtPolyRef> first(corridor.getPath(), corridor.getPath() + corridor.getPathCount());
    NavBakeSettings s = navtest::testSettings();
    s.tileSize = GetParam().tileSize;
    NavBuildInput moved = GetParam().input;
    for (auto& m : moved.meshes)
        for (glm::vec3& v : m.vertices) v += shift;
    mesh = navtest::bake(moved, s);
    ASSERT_TRUE(newPath(from + shift, to + shift));
    // Most levels bake to the same references when moved (a few voxelise a little differently).
    const bool sameRefs = first == std::vector<dtPolyRef>(corridor.getPath(), corridor.getPath() + corridor.getPathCount());
    SCOPED_TRACE(sameRefs ? "same references" : "other references");
    expectSameCorners(4, "second mesh");
    expectSameStraightPath(NavMesh::kMaxPathPolys, "second mesh, whole path");
}

INSTANTIATE_TEST_SUITE_P(Levels, NavCornerFinderMatchesDetour, ::testing::ValuesIn(levels()),
                         [](const ::testing::TestParamInfo<Level>& info) { return info.param.name; });

}  // namespace

