/*
 * Bakes small levels into navigation meshes and checks the paths and samples they give, how a bake
 * reports failure and progress, and how baked data is stored in and loaded from a cache on disk.
 * The query tests share one mesh baked for the whole suite, while the room, tile and cache tests
 * bake their own. Expected values come from the geometry: the box's footprint reaches 2 m from the
 * centre, and walkable ground starts one agent radius further out. The cache tests go from key to
 * store to load, then damage or misplace the file.
 */
#include "NavTestScenes.h"
#include "engine/navigation/NavMeshCache.h"
#include <filesystem>
#include <fstream>

using namespace zz;
using namespace zz::navtest;

namespace {

// The mesh is baked once, before the first test, and deleted after the last, as baking for each
// test would only cost time. The tests share it, so they may query it but must not change it.
class NavMeshQueries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mesh = bake(floorWithBox()).release(); }
    static void TearDownTestSuite() {
        delete mesh;
        mesh = nullptr;
    }
    static NavMesh* mesh;
};
NavMesh* NavMeshQueries::mesh = nullptr;

// Walks the straight segments of a path in small steps and reports the closest approach to the box.
float closestApproach(const NavPath& path, glm::vec3 center, glm::vec3 half) {
    // A path with fewer than two corners has no segment and gives this large start value, which
    // would pass a check for a minimum distance. Callers therefore check the corner count first.
    float best = 1e9f;
    for (size_t i = 1; i < path.corners.size(); ++i)
        for (int k = 0; k <= 100; ++k) {
            const glm::vec3 p = glm::mix(path.corners[i - 1], path.corners[i], k / 100.0f);
            best = std::min(best, distanceToFootprint(p, center, half));
        }
    return best;
}

}  // namespace

TEST_F(NavMeshQueries, PathGoesAroundTheObstacleKeepingTheAgentRadius) {
    const NavPath path = mesh->findPath({-6, 0, 0.3f}, {6, 0, -0.2f});
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // Start, end and at least one turn: a path with two corners would run straight through the
    // box.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.back().x, 6.0f, 0.05f);
    EXPECT_NEAR(path.corners.back().z, -0.2f, 0.05f);
    // Turning at 2 + 0.4 = 2.4 m from the centre on both axes gives about 4.17 + 4.8 + 4.44 = 13.4
    // m, well inside these limits.
    EXPECT_GT(path.length(), 12.5f);  // the straight line through the box is 12.0
    EXPECT_LT(path.length(), 16.0f);
    // Erosion keeps the path one agent radius (0.4) off the box, give or take a cell.
    EXPECT_GT(closestApproach(path, {0, 1, 0}, {2, 1, 2}), 0.4f - 0.21f);
}

TEST_F(NavMeshQueries, SolidBoxLeavesNoIslandInside) {
    // A hollow box would leave walkable floor inside it, right under this point.
    auto hit = mesh->samplePosition({0, 0, 0}, 10.0f);
    ASSERT_TRUE(hit);
    // The box's top is at 2 m and is walkable ground too, so a hit there is as good as one on the
    // floor outside.
    const bool onTop = hit->position.y > 1.5f;
    const bool outside = distanceToFootprint(hit->position, {0, 1, 0}, {2, 1, 2}) > 0.3f;
    EXPECT_TRUE(onTop || outside) << hit->position.x << " " << hit->position.y << " " << hit->position.z;
}

TEST_F(NavMeshQueries, SampleFindsTheNearestPointWithinTheDistanceOnly) {
    struct Case {
        const char* what;
        glm::vec3 point;
        float maxDistance;
        bool found;
        glm::vec3 expected;
        float expectedDistance;
    };
    // The floor's walkable edge sits at 10 - 0.4 = 9.6 m from the centre (cells of 0.2 m).
    const Case cases[] = {
        {"just above the floor", {5, 0.5f, 5}, 1.0f, true, {5, 0, 5}, 0.5f},
        {"too high above the floor", {5, 3.0f, 5}, 1.0f, false, {}, 0},
        {"beside the floor, far enough", {12, 0, 5}, 3.0f, true, {9.6f, 0, 5}, 2.4f},
        {"beside the floor, out of reach", {12, 0, 5}, 2.0f, false, {}, 0},
        {"diagonal from a corner", {11, 0, 11}, 3.0f, true, {9.6f, 0, 9.6f}, 1.98f},
    };
    // From x = 12 the edge at 9.6 is 2.4 m away, within 3 but not within 2. From the corner it is
    // 1.4 m on each axis, so sqrt(2) * 1.4 = 1.98 m.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = mesh->samplePosition(c.point, c.maxDistance);
        ASSERT_EQ(hit.has_value(), c.found);
        if (!hit) continue;
        EXPECT_NEAR(hit->position.x, c.expected.x, 0.25f);
        EXPECT_NEAR(hit->position.y, c.expected.y, 0.2f);
        EXPECT_NEAR(hit->position.z, c.expected.z, 0.25f);
        EXPECT_NEAR(hit->distance, c.expectedDistance, 0.3f);
        // The tolerance above could let a hit slip past the search distance, so that limit is
        // checked on its own.
        EXPECT_LE(hit->distance, c.maxDistance);
    }
}

TEST_F(NavMeshQueries, GoalInsideAClosedRoomGivesAPartialPath) {
    NavBuildInput in;
    in.addBox({0, -0.5f, 0}, {10, 0.5f, 10});
    // A closed room of four walls round (5, 5): its floor can be walked on but not reached.
    in.addBox({5, 1.5f, 3}, {2, 1.5f, 0.2f});
    in.addBox({5, 1.5f, 7}, {2, 1.5f, 0.2f});
    in.addBox({3, 1.5f, 5}, {0.2f, 1.5f, 2});
    in.addBox({7, 1.5f, 5}, {0.2f, 1.5f, 2});
    auto room = bake(in);
    ASSERT_TRUE(room->samplePosition({5, 0, 5}, 0.3f)) << "the room's floor should be navmesh";
    const NavPath path = room->findPath({-6, 0, -6}, {5, 0, 5});
    EXPECT_EQ(path.status, NavPathStatus::Partial);
    ASSERT_FALSE(path.corners.empty());
    // Inside the room, walkable floor reaches about 1.4 m from its centre on each axis, so at most
    // 1.98 m diagonally. Outside, the walls and the agent radius keep a walker about 2.6 m away. A
    // last corner more than 2 m off is therefore outside the walls.
    EXPECT_GT(glm::distance(path.corners.back(), glm::vec3(5, 0, 5)), 2.0f);
}

TEST_F(NavMeshQueries, PathFromOffTheMeshIsInvalid) {
    const NavPath path = mesh->findPath({50, 0, 50}, {6, 0, 0});
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
}

TEST(NavMeshBake, EmptyInputFailsWithAReason) {
    NavBakeResult r = bakeNavMesh(NavBuildInput{}, NavBakeSettings{});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

// Found by the fuzzer: a scene's floor trillions of metres wide made the tile count overflow an
// int before the check that refuses it.
TEST(NavMeshBake, ALevelFarTooWideForItsTilesFailsWithTheCount) {
    NavBuildInput in;
    // The extents are halves, so the floor is 1e13 m wide. Even tiles of 1 km would make 1e10
    // along one side, far past the 2147483647 an int can hold.
    in.addBox({0, -0.5f, 0}, {5e12f, 0.5f, 5e12f});
    NavBakeResult r = bakeNavMesh(in, testSettings());
    EXPECT_FALSE(r.ok);
    // The message is matched on both sides of the count, so the number itself can change without
    // breaking the test.
    EXPECT_NE(r.error.find("level too large for the tile size"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(" tiles)"), std::string::npos) << r.error;
}

TEST(NavMeshBake, ReportsProgressUpToOne) {
    NavBakeSettings s = testSettings();
    s.tileSize = 32;  // several tiles over the 20 m floor
    std::vector<float> seen;
    NavBakeResult r = bakeNavMesh(floorWithBox(), s, [&](float f) { seen.push_back(f); });
    ASSERT_TRUE(r.ok) << r.error;
    // With a single report the order check below would pass without comparing anything.
    ASSERT_GT(seen.size(), 1u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST(NavMeshBake, TiledAndSingleTileMeshesAgreeOnPaths) {
    NavBakeSettings tiled = testSettings();
    tiled.tileSize = 32;
    NavBakeSettings single = testSettings();
    // At cells of 0.2 m this tile is 25.6 m wide and takes in the whole 20 m floor, while 32 cells
    // make 6.4 m and cut it into several. Tile borders split polygons differently, so the lengths
    // need only agree to 0.3 m.
    single.tileSize = 128;
    auto a = bake(floorWithBox(), tiled);
    auto b = bake(floorWithBox(), single);
    const NavPath pa = a->findPath({-8, 0, -8}, {8, 0, 8});
    const NavPath pb = b->findPath({-8, 0, -8}, {8, 0, 8});
    ASSERT_EQ(pa.status, NavPathStatus::Complete);
    ASSERT_EQ(pb.status, NavPathStatus::Complete);
    EXPECT_NEAR(pa.length(), pb.length(), 0.3f);
}

class NavCache : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture do not share files.
        dir = std::filesystem::temp_directory_path() /
              ("zz_navcache_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that broke off before its teardown may have left. The directory does
        // not exist after this, so the cache has to make it.
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(NavCache, StoredMeshLoadsBackIdentical) {
    NavMeshCache cache(dir);
    const NavBuildInput in = floorWithBox();
    const uint64_t key = NavMeshCache::key(in, testSettings());
    NavBakeResult r = bakeNavMesh(in, testSettings());
    ASSERT_TRUE(r.ok);
    std::string error;
    ASSERT_TRUE(cache.store(key, r.data, &error)) << error;
    auto loaded = cache.load(key, &error);
    ASSERT_TRUE(loaded) << error;
    // The tiles are compared byte for byte; creating a mesh and finding a path below then shows
    // that the loaded data can be used as it is.
    EXPECT_EQ(loaded->tiles, r.data.tiles);
    EXPECT_EQ(loaded->maxTiles, r.data.maxTiles);
    EXPECT_EQ(loaded->settings.agentRadius, r.data.settings.agentRadius);
    auto mesh = NavMesh::create(*loaded, &error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->findPath({-6, 0, 0}, {6, 0, 0}).status, NavPathStatus::Complete);
}

TEST_F(NavCache, KeyFollowsGeometryAndSettings) {
    const NavBuildInput base = floorWithBox();
    const uint64_t key = NavMeshCache::key(base, testSettings());
    // The level is built a second time here, so an equal key shows that it depends on the contents
    // and not on where they lie in memory.
    EXPECT_EQ(key, NavMeshCache::key(floorWithBox(), testSettings()));

    NavBuildInput moved = floorWithBox();
    moved.meshes[1].vertices[0].x += 0.01f;
    EXPECT_NE(key, NavMeshCache::key(moved, testSettings()));

    NavBuildInput notSolid = floorWithBox();
    // The triangles stay the same; only the flag differs, and it alone has to change the key.
    notSolid.meshes[1].solid = false;
    EXPECT_NE(key, NavMeshCache::key(notSolid, testSettings()));

    // Each setting on its own changes the key (a value still inside its limits).
    struct Change {
        const char* name;
        void (*apply)(NavBakeSettings&);
    };
    const Change changes[] = {
        {"agentRadius", [](NavBakeSettings& s) { s.agentRadius += 0.1f; }},
        {"agentHeight", [](NavBakeSettings& s) { s.agentHeight += 0.1f; }},
        {"maxClimb", [](NavBakeSettings& s) { s.maxClimb += 0.1f; }},
        {"maxSlope", [](NavBakeSettings& s) { s.maxSlope -= 5.0f; }},
        {"cellSize", [](NavBakeSettings& s) { s.cellSize += 0.05f; }},
        {"cellHeight", [](NavBakeSettings& s) { s.cellHeight += 0.05f; }},
        {"tileSize", [](NavBakeSettings& s) { s.tileSize += 16; }},
        {"minRegionSize", [](NavBakeSettings& s) { s.minRegionSize += 1.0f; }},
        {"mergeRegionSize", [](NavBakeSettings& s) { s.mergeRegionSize += 1.0f; }},
        {"maxEdgeLength", [](NavBakeSettings& s) { s.maxEdgeLength += 1.0f; }},
        {"maxEdgeError", [](NavBakeSettings& s) { s.maxEdgeError += 0.1f; }},
        {"detailSampleDistance", [](NavBakeSettings& s) { s.detailSampleDistance += 1.0f; }},
        {"detailSampleMaxError", [](NavBakeSettings& s) { s.detailSampleMaxError += 0.5f; }},
    };
    for (const Change& c : changes) {
        NavBakeSettings changed = testSettings();
        c.apply(changed);
        // Makes sure the change really took effect; otherwise a key that stayed the same would say
        // nothing about the setting.
        ASSERT_FALSE(changed == testSettings()) << c.name;
        EXPECT_NE(key, NavMeshCache::key(base, changed)) << c.name;
    }
}

TEST_F(NavCache, DamagedOrForeignFilesAreRejected) {
    NavMeshCache cache(dir);
    const uint64_t key = NavMeshCache::key(floorWithBox(), testSettings());
    NavBakeResult r = bakeNavMesh(floorWithBox(), testSettings());
    ASSERT_TRUE(cache.store(key, r.data));
    std::string error;
    EXPECT_FALSE(cache.load(key + 1, &error)) << "a missing file";

    // Flip one byte in the middle.
    {
        // Opening for both reading and writing keeps the contents, where writing alone would empty
        // the file. The block ends before the load so that the stream is closed and the changed
        // byte is on disk.
        std::fstream f(cache.fileFor(key), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const auto size = (std::streamoff)f.tellg();
        f.seekp(size / 2);
        char c = 0;
        f.seekg(size / 2);
        f.read(&c, 1);
        // An exclusive or with a value other than zero changes any byte, whatever it was.
        c = char(c ^ 0x5a);
        // A file stream needs a seek between a read and a write, and the read has moved the
        // position one byte on.
        f.seekp(size / 2);
        f.write(&c, 1);
    }
    EXPECT_FALSE(cache.load(key, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;

    // A file copied under another key's name.
    ASSERT_TRUE(cache.store(key, r.data));
    std::filesystem::copy_file(cache.fileFor(key), cache.fileFor(key + 7));
    EXPECT_FALSE(cache.load(key + 7, &error));
    EXPECT_NE(error.find("other geometry"), std::string::npos) << error;

    // A truncated file.
    std::filesystem::resize_file(cache.fileFor(key), 20);
    EXPECT_FALSE(cache.load(key, &error));
}
