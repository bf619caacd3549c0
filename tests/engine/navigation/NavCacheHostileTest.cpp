// Cached navigation meshes are files anyone can write: a crafted tile must be refused before
// Detour follows its counts and indices, and the navigation system then rebakes.
#include "NavTestScenes.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavTileValidator.h"
#include "engine/navigation/NavigationSystem.h"
#include <DetourNavMesh.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>

using namespace zz;
using namespace zz::navtest;

namespace {

// The floor is baked on the first call and kept for the whole test run, since a bake is needed by
// many tests. Callers get a const reference and copy it into a local NavMeshData before they
// damage it, so one test's damage never reaches the next.
const NavMeshData& bakedFloor() {
    static const NavMeshData data = [] {
        NavBakeResult r = bakeNavMesh(floorWithBox(), testSettings());
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
        // lambda has to return one.
        EXPECT_TRUE(r.ok);
        return r.data;
    }();
    return data;
}

// A view into the tile's own bytes, so writes change the tile in place. The tile must hold at
// least a whole header, and the reference dies when the vector is resized.
dtMeshHeader& header(std::vector<uint8_t>& tile) { return *reinterpret_cast<dtMeshHeader*>(tile.data()); }

// The vertices follow the header, whose size is rounded up to a multiple of 4. The result is
// indexed by float, three to a vertex: index 4 is the y of the second vertex.
float* vertices(std::vector<uint8_t>& tile) {
    return reinterpret_cast<float*>(tile.data() + ((sizeof(dtMeshHeader) + 3) & ~size_t(3)));
}

// Finds the section by adding up the sizes of those before it in Detour's order: header, vertices,
// polygons, links. The sizes come from the tile's own counts, so call this while the header is
// still undamaged.
dtPolyDetail* detailMeshes(std::vector<uint8_t>& tile) {
    const dtMeshHeader& h = header(tile);
    // Rounds up to a multiple of 4, as Detour pads its sections: 5 becomes 8, and 8 stays 8.
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    const size_t offset = align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * h.vertCount) +
                          align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount);
    return reinterpret_cast<dtPolyDetail*>(tile.data() + offset);
}

// The edge flags of every detail triangle of the tile.
void clearDetailEdgeFlags(std::vector<uint8_t>& tile) {
    const dtMeshHeader& h = header(tile);
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    // The detail triangles come two sections after the detail meshes, behind the meshes themselves
    // and the detail vertices.
    const size_t offset = align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * h.vertCount) +
                          align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount) +
                          align(sizeof(dtPolyDetail) * h.detailMeshCount) + align(sizeof(float) * 3 * h.detailVertCount);
    // A detail triangle takes four bytes, three corner indices and then its edge flags, so
    // triangle 2 has its flags at offset + 11. The corners stay as they were, leaving the missing
    // flags as the only damage.
    for (int t = 0; t < h.detailTriCount; ++t) tile[offset + size_t(t) * 4 + 3] = 0;
}

dtPoly* polys(std::vector<uint8_t>& tile) {
    const dtMeshHeader& h = header(tile);
    const size_t offset = ((sizeof(dtMeshHeader) + 3) & ~size_t(3)) + ((sizeof(float) * 3 * h.vertCount + 3) & ~size_t(3));
    return reinterpret_cast<dtPoly*>(tile.data() + offset);
}

// One kind of damage to a tile. The text also becomes the test's name, so two entries must still
// differ once their punctuation and spaces are replaced.
struct Craft {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
};

class CraftedTile : public ::testing::TestWithParam<Craft> {};

TEST_P(CraftedTile, IsRefusedBeforeDetourReadsIt) {
    NavMeshData data = bakedFloor();
    // Calling front() on an empty list would be undefined, so the test stops here if the bake made
    // no tiles.
    ASSERT_FALSE(data.tiles.empty());
    GetParam().change(data.tiles.front());
    std::string error;
    EXPECT_EQ(NavMesh::create(data, &error), nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

// Each entry spoils one thing in an otherwise good tile. Some values rest on Detour's encoding:
// the polygon type sits in the top two bits of areaAndtype, so 0x80 gives type 2, where Detour
// knows only 0 and 1. A neighbour without the 0x8000 border bit is a polygon index plus one, so
// 0x7ff0 points at polygon 32751.
INSTANTIATE_TEST_SUITE_P(
    Tiles, CraftedTile,
    ::testing::Values(
        Craft{"polygons past the end", [](auto& t) { header(t).polyCount = 60000; }},
        Craft{"negative vertex count", [](auto& t) { header(t).vertCount = -5; }},
        Craft{"vertices past the end", [](auto& t) { header(t).vertCount = 1 << 20; }},
        Craft{"detail vertices past the end", [](auto& t) { header(t).detailVertCount += 100000; }},
        Craft{"bounding tree past the end", [](auto& t) { header(t).bvNodeCount += 100000; }},
        Craft{"no detail meshes", [](auto& t) { header(t).detailMeshCount = 0; }},
        Craft{"no links", [](auto& t) { header(t).maxLinkCount = 0; }},
        Craft{"off-mesh connections past the polygons", [](auto& t) { header(t).offMeshConCount = 3; }},
        Craft{"a missing vertex", [](auto& t) { polys(t)[0].verts[0] = 0xfff0; }},
        Craft{"a missing neighbour", [](auto& t) { polys(t)[0].neis[0] = 0x7ff0; }},
        Craft{"too many corners", [](auto& t) { polys(t)[0].vertCount = 200; }},
        Craft{"an unknown polygon type", [](auto& t) { polys(t)[0].areaAndtype = 0x80; }},
        Craft{"bounds that are not numbers", [](auto& t) { header(t).bmin[0] = std::nanf(""); }},
        Craft{"bounds outside the world", [](auto& t) { header(t).bmax[1] = 3e38f; }},
        // Found by the fuzzer: a vertex far out made Detour's nearest-point search read through null.
        Craft{"a vertex far outside the tile", [](auto& t) { vertices(t)[4] = 1.7e16f; }},
        Craft{"a vertex that is not a number", [](auto& t) { vertices(t)[0] = std::nanf(""); }},
        // Found by the fuzzer too: a ground polygon whose detail mesh has no triangles.
        Craft{"a detail mesh without triangles", [](auto& t) { detailMeshes(t)[0].triCount = 0; }},
        // And again: detail triangles none of whose edges is marked as the polygon's boundary.
        Craft{"detail meshes without a boundary edge", [](auto& t) { clearDetailEdgeFlags(t); }},
        Craft{"a truncated tile", [](auto& t) { t.resize(t.size() / 2); }}),
    [](const ::testing::TestParamInfo<Craft>& info) {
        // Test names may hold only letters, digits and underscores, so "no links" becomes
        // "no_links".
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Found by the fuzzer: a finite but far origin put agents' queries where Detour's distance sums
// overflow, and its nearest-point search read through null; a tiny tile width made them crawl.
TEST(CraftedLayout, AnOriginOrTileSizeOutsideTheWorldIsRefused) {
    // The unary plus turns each lambda into a plain function pointer. Without it the four would
    // have four different types and could not share one braced list.
    for (auto change : {+[](NavMeshData& d) { d.origin.x = 1e30f; }, +[](NavMeshData& d) { d.origin.z = -3e7f; },
                        +[](NavMeshData& d) { d.tileWidth = 1e12f; },
                        // And a tile far narrower than any bake made every query walk empty cells.
                        +[](NavMeshData& d) { d.tileWidth = 1e-6f; }}) {
        NavMeshData data = bakedFloor();
        change(data);
        std::string error;
        EXPECT_EQ(NavMesh::create(data, &error), nullptr);
        EXPECT_NE(error.find("outside the world"), std::string::npos) << error;
    }
}

// Layouts and settings no bake writes. Found by the fuzzer: an agent radius of 2^21 m in a
// cache file made the placement box of every query walk about 10^11 tile cells.
struct CraftLayout {
    const char* what;
    std::function<void(NavMeshData&)> change;
    // A part of the expected message. It ties each entry to its own reason, so a refusal on other
    // grounds fails the test.
    const char* error;
};

class CraftedLayoutTable : public ::testing::TestWithParam<CraftLayout> {};

TEST_P(CraftedLayoutTable, IsRefusedBeforeAnyQuery) {
    NavMeshData data = bakedFloor();
    GetParam().change(data);
    std::string error;
    EXPECT_EQ(NavMesh::create(data, &error), nullptr);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Entries near each other aim at different checks: a radius of 2097152 is out of range by itself,
// while 500 is refused only in relation to the tiles. The entry with 1 << 20 slots also cuts the
// polygons to 4: that takes 20 + 2 bits and leaves 10 of a 32-bit reference for the salt, the
// least Detour accepts, so Detour's own limit would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CraftedLayoutTable,
    ::testing::Values(
        CraftLayout{"an agent millions of metres wide", [](auto& d) { d.settings.agentRadius = 2097152.0f; },
                    "no bake uses"},
        CraftLayout{"an agent far wider than its tiles", [](auto& d) { d.settings.agentRadius = 500.0f; },
                    "far wider than its tiles"},
        CraftLayout{"an infinite agent", [](auto& d) { d.settings.agentRadius = INFINITY; }, "no bake uses"},
        CraftLayout{"an agent height that is not a number", [](auto& d) { d.settings.agentHeight = std::nanf(""); },
                    "no bake uses"},
        CraftLayout{"settings the baker clamps", [](auto& d) { d.settings.tileSize = 3; }, "no bake uses"},
        CraftLayout{"a tile width its settings do not make", [](auto& d) { d.tileWidth *= 0.99f; },
                    "settings do not make"},
        CraftLayout{"more tile slots than a bake makes", [](auto& d) { d.maxTiles = 1 << 20; d.maxPolysPerTile = 4; },
                    "more tiles than a bake makes"},
        CraftLayout{"a tile shifted from its cell",
                    [](auto& d) {
                        // Both bounds move by the same metre, so the tile keeps its width and only
                        // its position is wrong.
                        header(d.tiles.front()).bmin[0] += 1.0f;
                        header(d.tiles.front()).bmax[0] += 1.0f;
                    },
                    "outside its place"},
        CraftLayout{"a tile at far coordinates", [](auto& d) { header(d.tiles.front()).x = 1 << 30; },
                    "outside its place"},
        CraftLayout{"a tile on another layer", [](auto& d) { header(d.tiles.front()).layer = 39; }, "outside its place"},
        CraftLayout{"a bounding tree larger than its polygons need",
                    [](auto& d) {
                        // Detour's builder reserves two tree nodes for each polygon, so one
                        // polygon accounts for 2 nodes and 3 is one too many.
                        dtMeshHeader& h = header(d.tiles.front());
                        h.polyCount = 1;
                        h.bvNodeCount = 3;
                    },
                    "bounding-volume nodes"}),
    [](const ::testing::TestParamInfo<CraftLayout>& info) {
        std::string n = info.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// What the baker writes passes every one of those checks, whatever tile size cuts the level.
TEST(BakedLayout, PassesAtEveryTileSize) {
    for (int tileSize : {16, 32, 64, 128, 1024}) {
        NavBakeSettings s = testSettings();
        s.tileSize = tileSize;
        // The smallest size also gets finer cells, which makes its tiles 16 * 0.05 = 0.8 m wide,
        // against 32 * 0.2 = 6.4 m for the next size and 204.8 m for the largest.
        s.cellSize = tileSize == 16 ? 0.05f : 0.2f;
        NavBakeResult r = bakeNavMesh(floorWithBox(), s);
        ASSERT_TRUE(r.ok) << r.error;
        std::string error;
        EXPECT_NE(NavMesh::create(r.data, &error), nullptr) << tileSize << ": " << error;
    }
}

// Random damage of the same kind the crafted cache files had: any byte of a tile, any value.
// Each result is refused or, when it passes the checks, survives the queries the game makes.
TEST(CraftedTiles, RandomDamageIsRefusedOrHarmless) {
    // A fixed seed lets a failing round be repeated. The generator's numbers are the same
    // everywhere, but the distribution's positions may differ between standard libraries.
    std::mt19937 rng(20261224);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        NavMeshData data = bakedFloor();
        std::vector<uint8_t>& tile = data.tiles.front();
        std::uniform_int_distribution<size_t> at(0, tile.size() - 1);
        // Runs from 1 to 8 and starts over, so each amount of damage gets 50 of the 400 rounds.
        // Positions may repeat and a byte may get its old value back.
        const int bytes = 1 + round % 8;
        for (int i = 0; i < bytes; ++i) tile[at(rng)] = static_cast<uint8_t>(rng());
        std::string error;
        auto mesh = NavMesh::create(data, &error);
        if (!mesh) {
            ++refused;
            continue;
        }
        // The answers are ignored, since a damaged mesh may give any path. What counts is that the
        // calls return.
        mesh->findPath({-6, 0, 0}, {6, 0, 0});
        mesh->samplePosition({0, 0, 3}, 2.0f);
        mesh->findPath({-6, 0, -6}, {6, 0, 6});
    }
    // Guards against a loop that proves nothing because no damage was ever noticed.
    EXPECT_GT(refused, 0);
}

class CacheDir : public ::testing::Test {
protected:
    // The process id and the test's name keep parallel runs apart. Clearing the folder first
    // removes what a crashed run with the same id may have left.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("zz_navhostile_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Runs even after a failed ASSERT. Links in the folder are deleted themselves, not what they
    // point to.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(CacheDir, ACraftedCacheFileIsRebakedNotTrusted) {
    NavMeshCache cache(dir);
    // Made from the same floor and settings as the bake below. With any other key the bake would
    // miss the file, and fromCache would be false without the tile ever being checked.
    const uint64_t key = NavMeshCache::key(floorWithBox(), testSettings());
    NavMeshData crafted = bakedFloor();
    header(crafted.tiles.front()).polyCount = 60000;
    ASSERT_TRUE(cache.store(key, crafted));  // a valid checksum over a bad tile

    World world;
    NavigationSystem& nav = world.system<NavigationSystem>();
    nav.setCacheDirectory(dir);
    nav.setBakeSettings(testSettings());
    ASSERT_TRUE(nav.bake(floorWithBox()));
    EXPECT_FALSE(nav.lastBake().fromCache);
    ASSERT_NE(nav.navMesh(), nullptr);
    EXPECT_EQ(nav.navMesh()->findPath({-6, 0, 0}, {6, 0, 0}).status, NavPathStatus::Complete);
    auto again = cache.load(key);
    ASSERT_TRUE(again) << "the rebake replaced the crafted file";
    // The crafted file would load too, as its checksum is valid, so only building a mesh from the
    // loaded data shows that it was replaced.
    EXPECT_NE(NavMesh::create(*again), nullptr);
}

TEST_F(CacheDir, ACacheFileWithOtherSettingsThanItsNameIsRebaked) {
    NavMeshCache cache(dir);
    const uint64_t key = NavMeshCache::key(floorWithBox(), testSettings());
    NavMeshData crafted = bakedFloor();
    // Changed after the key was made: the file's name stands for the test settings while its
    // contents say 40 m. The tiles are left alone.
    crafted.settings.agentRadius = 40.0f;
    ASSERT_TRUE(cache.store(key, crafted));
    World world;
    NavigationSystem& nav = world.system<NavigationSystem>();
    nav.setCacheDirectory(dir);
    nav.setBakeSettings(testSettings());
    ASSERT_TRUE(nav.bake(floorWithBox()));
    EXPECT_FALSE(nav.lastBake().fromCache);
}

TEST_F(CacheDir, NotRegularCacheFilesAreRefusedWithTheirName) {
    NavMeshCache cache(dir);
    const uint64_t key = NavMeshCache::key(floorWithBox(), testSettings());
    // Reading /dev/zero never reaches an end, so the load has to refuse it by its type instead of
    // reading it through.
    std::filesystem::create_symlink("/dev/zero", cache.fileFor(key));
    std::string error;
    EXPECT_FALSE(cache.load(key, &error));
    EXPECT_NE(error.find("a device"), std::string::npos) << error;
    // Removes only the link, which frees the name for a folder.
    std::filesystem::remove(cache.fileFor(key));
    std::filesystem::create_directories(cache.fileFor(key));
    EXPECT_FALSE(cache.load(key, &error));
    EXPECT_NE(error.find("a folder"), std::string::npos) << error;
}

TEST_F(CacheDir, APlantedLinkAtTheTemporaryNameIsNeverWrittenThrough) {
    NavMeshCache cache(dir);
    const uint64_t key = NavMeshCache::key(floorWithBox(), testSettings());
    const std::filesystem::path victim = dir / "victim.txt";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // store.
    std::ofstream(victim) << "keep me";
    // Opening this name for writing in the ordinary way would follow the link and overwrite the
    // victim.
    std::filesystem::create_symlink(victim, cache.fileFor(key).string() + ".tmp");
    ASSERT_TRUE(cache.store(key, bakedFloor()));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    // The store must also have done its work, not just left the victim alone.
    EXPECT_TRUE(cache.load(key));
}

TEST(NavCacheFolder, WithoutAHomeIsPrivateToTheUser) {
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Copied before the variables are unset, because the pointers from getenv may not outlive
    // that. Afterwards the pointers only tell whether a variable was set at all.
    const std::string savedHome = home ? home : "", savedXdg = xdg ? xdg : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CACHE_HOME");
    const std::filesystem::path expected =
        std::filesystem::temp_directory_path() / ("zazaredu-navmesh-" + std::to_string(::getuid()));
    // Asked before the call below, which may create the folder, so that one already there is left
    // in place at the end.
    const bool existed = std::filesystem::exists(expected);
    const std::filesystem::path dir = defaultNavCacheDirectory();
    // Restored ahead of the first ASSERT, which would otherwise leave later tests without a home
    // when it fails. A variable that was not set stays unset.
    if (home) ::setenv("HOME", savedHome.c_str(), 1);
    if (xdg) ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.filename().string().find(std::to_string(::getuid())), std::string::npos) << dir;
    // Looks at the entry itself, so a link would not pass on the strength of its target's
    // permissions.
    const auto perms = std::filesystem::symlink_status(dir).permissions();
    // No bit for group or others may remain: 0700 leaves nothing under this mask, while 0750 would
    // leave 0050.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_FALSE(std::filesystem::is_symlink(dir));
    if (!existed) std::filesystem::remove(dir);
}

}  // namespace
