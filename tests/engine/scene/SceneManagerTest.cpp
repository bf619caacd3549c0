// Scene changes through the build list: by name and index, at the end of the frame, with
// surviving objects; saving and loading again; bad scene files.
#include "engine/core/Asset.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "tests/TestName.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// File-level counters, because a load creates and destroys crates out of the tests' reach. SetUp
// zeroes them, so a test counts only its own lifecycle calls.
int g_awakes = 0;
int g_starts = 0;
int g_destroys = 0;

// A component with fields of the common kinds and references to other objects.
class Crate : public zz::Behaviour {
    ZZ_COMPONENT(Crate, zz::Behaviour)
    float weight = 1.0f;
    int count = 0;
    std::string label;
    zz::Vector3 offset{0.0f};
    zz::Color tint;
    zz::LayerMask mask;
    zz::Handle<zz::GameObject> target;
    zz::Handle<Crate> partner;
    std::vector<zz::Handle<zz::GameObject>> slots;
    bool startedWithPartnerAwake = false;

protected:
    void awake() override { ++g_awakes; }
    void start() override {
        ++g_starts;
        // A crate with no partner counts as true, so the flag proves the order of awake and start
        // only where the scene gives a partner, as it does for Holder in scene A.
        startedWithPartnerAwake = !partner || partner->awoken();
    }
    void onDestroy() override { ++g_destroys; }
};
// The strings are the keys a scene file may use under "fields"; the "unknown field" case depends
// on a misspelt one being refused. startedWithPartnerAwake is left out, so no file can set it.
ZZ_DEFINE_COMPONENT(Crate) {
    type.field("weight", &Crate::weight).range(0.0f, 100.0f);
    type.field("count", &Crate::count);
    type.field("label", &Crate::label);
    type.field("offset", &Crate::offset);
    type.field("tint", &Crate::tint);
    type.field("mask", &Crate::mask);
    type.field("target", &Crate::target);
    type.field("partner", &Crate::partner);
    type.field("slots", &Crate::slots);
}

// The process id keeps test processes that run at the same time apart, and the test name separates
// the tests of one process. Build it only while a test runs: outside one, current_test_info() is
// null and the constructor dereferences it.
struct TempDir {
    fs::path path;
    TempDir() {
        // A case of a parameterised test is named "Test/Case": one folder, not two nested.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        path = fs::path(::testing::TempDir()) / ("zz_scene_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller gets the path and opens the file.
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
    // Writes a scene file and returns its name for a build list: build lists name files inside
    // the content folder, which these tests point at this folder.
    std::string entry(const std::string& name, const std::string& text) const {
        write(name, text);
        return name;
    }
};

// Holder names "Other", which comes later in the list, and its own child as "Holder/Lid", so
// references can only be resolved once the objects they name exist. Lid is inactive and Other's
// crate is disabled. Loading this scene therefore gives 2 awakes but 1 start, and leaving it gives
// 2 destroys.
const char* kSceneA = R"({
  "name": "A",
  "settings": {"navigation": {"agentRadius": 0.4}, "fog": true},
  "objects": [
    {"name": "Holder", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Crate", "fields": {
        "weight": 2.5, "count": -3, "label": "first", "offset": [0.5, 0, -1], "tint": [1, 0, 0, 0.5],
        "mask": 5, "target": "Holder/Lid", "partner": "Other", "slots": ["Other", null, "Holder"]}}],
     "children": [{"name": "Lid", "position": [0, 1, 0], "active": false}]},
    {"name": "Other", "components": [{"type": "Crate", "enabled": false, "fields": {"partner": "Holder"}}]}
  ]
})";

const char* kSceneB = R"({"name": "B", "objects": [{"name": "OnlyInB", "components": [{"type": "Crate"}]}]})";

// Member order matters: scenes is looked up in world, so it must follow it, and world is destroyed
// before dir, so the files outlast the objects loaded from them.
struct Scenes : ::testing::Test {
    TempDir dir;
    zz::World world;
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    void SetUp() override {
        g_awakes = g_starts = g_destroys = 0;
        // The build list names bare files such as "a.json", which are looked up in the content
        // folder, so this must point at dir before any load.
        zz::Assets::setContentDir(dir.path.string());
        scenes.setBuildList(zz::BuildList({{"A", dir.entry("a.json", kSceneA)}, {"B", dir.entry("b.json", kSceneB)}}));
    }
    // The content folder is set through a static call and outlives the fixture; without this,
    // later tests would look in a folder that dir is about to delete.
    void TearDown() override { zz::Assets::setContentDir(ZZ_CONTENT_DIR); }
};

TEST_F(Scenes, LoadReadsFieldsTransformsAndReferences) {
    scenes.loadNow("A");
    EXPECT_EQ(scenes.sceneName(), "A");
    EXPECT_EQ(scenes.sceneIndex(), 0);
    zz::GameObject* holder = world.find("Holder");
    ASSERT_NE(holder, nullptr);
    auto* crate = holder->getComponent<Crate>();
    EXPECT_FLOAT_EQ(crate->weight, 2.5f);
    EXPECT_EQ(crate->count, -3);
    EXPECT_EQ(crate->label, "first");
    EXPECT_EQ(crate->offset, zz::Vector3(0.5f, 0, -1));
    EXPECT_EQ(crate->tint, zz::Color(1, 0, 0, 0.5f));
    EXPECT_EQ(crate->mask.value, 5u);
    ASSERT_TRUE(crate->target);
    EXPECT_EQ(crate->target->name(), "Lid");
    EXPECT_FALSE(crate->target->activeSelf());
    ASSERT_TRUE(crate->partner);
    EXPECT_EQ(crate->partner->name(), "Other");
    EXPECT_FALSE(crate->partner->enabled());
    // Null keeps its place in the list. If it were dropped, "Holder" would move from index 2 to 1.
    ASSERT_EQ(crate->slots.size(), 3u);
    EXPECT_FALSE(crate->slots[1]) << "an empty slot stays empty";
    EXPECT_EQ(crate->slots[2].get(), holder);
    EXPECT_NEAR(holder->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(g_awakes, 2) << "the disabled component wakes too";
    EXPECT_EQ(g_starts, 1) << "only the enabled one starts, before the first frame";
    EXPECT_TRUE(crate->startedWithPartnerAwake) << "every awake runs before any start";
    ASSERT_NE(scenes.setting("navigation"), nullptr);
    EXPECT_EQ((*scenes.setting("navigation"))["agentRadius"], 0.4);
    EXPECT_EQ(scenes.setting("physics"), nullptr);
}

TEST_F(Scenes, ChangesByNameAndIndexHappenAtTheEndOfTheFrameAndSurvivorsStay) {
    scenes.loadNow(0);
    zz::GameObject* survivor = world.createGameObject("Survivor");
    world.dontDestroyOnLoad(survivor);
    // A handle turns false once its object is destroyed, whereas a raw pointer to Holder would
    // dangle after the change.
    zz::Handle<zz::GameObject> holder(world.find("Holder"));
    world.runFrame(0.1f);
    zz::Time::setTimeScale(0.5f);
    zz::SceneManager::loadScene("B");
    EXPECT_TRUE(scenes.loadPending());
    EXPECT_TRUE(holder) << "the old scene runs to the end of the frame";
    world.runFrame(0.1f);
    EXPECT_FALSE(holder);
    // Both crates of A, the disabled one included; Survivor carries no crate and does not affect
    // the count.
    EXPECT_EQ(g_destroys, 2);
    EXPECT_EQ(zz::SceneManager::activeSceneName(), "B");
    EXPECT_EQ(zz::SceneManager::activeSceneBuildIndex(), 1);
    EXPECT_EQ(world.find("Survivor"), survivor);
    ASSERT_NE(world.find("OnlyInB"), nullptr);
    // One start from Holder in A plus one from OnlyInB; Other's crate is disabled and never
    // starts.
    EXPECT_EQ(g_starts, 2) << "the new scene started before the next frame";
    // The 0.1 s of the frame passed before the load, so it does not count towards the new scene.
    EXPECT_NEAR(zz::Time::timeSinceLevelLoad(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.5f) << "the time scale is global";
    const nlohmann::json saved = scenes.capture().objects();
    ASSERT_EQ(saved.size(), 1u) << "a saved scene leaves out the objects that survive loads";
    EXPECT_EQ(saved[0]["name"], "OnlyInB");

    zz::SceneManager::loadScene(0);
    world.runFrame(0.1f);
    EXPECT_EQ(scenes.sceneName(), "A");
    EXPECT_EQ(world.find("OnlyInB"), nullptr);
    EXPECT_EQ(world.find("Survivor"), survivor);
    EXPECT_EQ(scenes.loadCount(), 3);
}

TEST_F(Scenes, LastRequestWinsAndBadRequestsChangeNothing) {
    scenes.loadNow("B");
    // Requests are checked against the build list at once: an unknown name, an index past the two
    // entries or a negative one returns false and leaves nothing pending.
    EXPECT_FALSE(scenes.requestLoad("Nowhere"));
    EXPECT_FALSE(scenes.requestLoad(7));
    EXPECT_FALSE(scenes.requestLoad(-1));
    EXPECT_FALSE(scenes.loadPending());
    EXPECT_TRUE(scenes.requestLoad("A"));
    EXPECT_TRUE(scenes.requestLoad(1));  // B again replaces the pending A
    world.runFrame(0.1f);
    EXPECT_EQ(scenes.sceneName(), "B");
    EXPECT_EQ(world.find("Holder"), nullptr);
    // One for loadNow("B") and one for the reload. The replaced request for A is never carried
    // out, or this would be 3.
    EXPECT_EQ(scenes.loadCount(), 2) << "the current scene again by its index reloads it";
    EXPECT_FALSE(scenes.loadPending());
}

TEST_F(Scenes, LoadSaveLoadGivesTheSameScene) {
    scenes.loadNow("A");
    world.runFrame(0.1f);
    zz::SceneFile first = scenes.capture();
    const std::string saved = (dir.path / "saved.json").string();
    scenes.save(saved);
    // The entry keeps the name A because it must match the name inside the file; only the file
    // changes. The bare name resolves in the content folder, which is dir, where the scene was
    // just saved.
    scenes.setBuildList(zz::BuildList({{"A", std::string("saved.json")}}));
    scenes.loadNow("A");
    zz::SceneFile second = scenes.capture();
    // A value that capture() itself dropped would be absent from both sides and pass here, so
    // references and a setting are checked separately below.
    EXPECT_EQ(first.toJson(), second.toJson());
    auto* crate = world.find("Holder")->getComponent<Crate>();
    ASSERT_TRUE(crate->target);
    EXPECT_EQ(crate->target->name(), "Lid");
    EXPECT_EQ(crate->partner->name(), "Other");
    EXPECT_EQ((*scenes.setting("navigation"))["agentRadius"], 0.4);
}

struct BadScene {
    const char* what;
    const char* text;
    std::vector<const char*> mentions;  // besides the file name
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from Scenes.
class BadScenes : public Scenes, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadScenes, StopTheLoadNamingThePlaceAndKeepTheCurrentScene) {
    const BadScene& c = GetParam();
    const std::string file = dir.write("bad.json", c.text);
    scenes.loadNow("B");
    zz::Handle<zz::GameObject> old(world.find("OnlyInB"));
    // Taken after B has loaded, so B's own awake is not blamed on the bad file. The "a later
    // object is bad" case relies on this check: its first object is valid, yet that crate must not
    // wake when the second one fails.
    const int awakesBefore = g_awakes;
    const size_t rootsBefore = world.roots().size();
    try {
        scenes.loadNow(zz::SceneFile::read(file));
        FAIL() << c.what << ": the load should have failed";
    } catch (const zz::LoadError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find(file), std::string::npos) << msg;
        for (const char* m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << c.what << ": " << msg;
    }
    EXPECT_TRUE(old) << "the current scene keeps running";
    EXPECT_EQ(scenes.sceneName(), "B");
    EXPECT_EQ(g_awakes, awakesBefore) << "nothing of the bad file woke";
    EXPECT_EQ(world.roots().size(), rootsBefore);
}

// Quoted mentions such as 'A' pin down the object, not just any letter A in the message. The
// numbers are picked by range: 1e99999 exceeds the largest double, about 1.8e308; 99999999999
// exceeds a 32-bit int, which ends at 2147483647; 18446744073709551617 is 2^64 + 1 and would wrap
// to 1 in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Files, BadScenes,
    ::testing::Values(
        BadScene{"malformed JSON", R"({"name": "X", "objects": [)", {"malformed JSON"}},
        BadScene{"no name", R"({"objects": []})", {"name"}},
        BadScene{"a number past double range", R"({"name": "X", "objects": [{"name": "A", "position": [1e99999, 0, 0]}]})",
                 {"malformed JSON"}},
        BadScene{"unknown top-level key", R"({"name": "X", "objets": []})", {"objets"}},
        BadScene{"objects not an array", R"({"name": "X", "objects": {}})", {"objects"}},
        BadScene{"unknown component", R"({"name": "X", "objects": [{"name": "A", "children": [
                    {"name": "B", "components": [{"type": "Crat"}]}]}]})",
                 {"A/B", "Crat", "unknown component type"}},
        BadScene{"unknown field", R"({"name": "X", "objects": [{"name": "A", "components": [
                    {"type": "Crate", "fields": {"wieght": 1}}]}]})",
                 {"'A'", "Crate", "wieght", "unknown field"}},
        BadScene{"wrong value type", R"({"name": "X", "objects": [{"name": "A", "components": [
                    {"type": "Crate", "fields": {"count": "three"}}]}]})",
                 {"'A'", "count", "an integer"}},
        BadScene{"wrong vector length", R"({"name": "X", "objects": [{"name": "A", "position": [1, 2]}]})",
                 {"'A'", "position"}},
        BadScene{"missing reference", R"({"name": "X", "objects": [{"name": "A", "components": [
                    {"type": "Crate", "fields": {"target": "A/Nope"}}]}]})",
                 {"'A'", "target", "A/Nope"}},
        BadScene{"reference of the wrong kind", R"({"name": "X", "objects": [{"name": "A"}, {"name": "C",
                    "components": [{"type": "Crate", "fields": {"partner": "A"}}]}]})",
                 {"'C'", "partner", "no Crate"}},
        // Indices past every integer type: neither undefined behaviour nor a wrap to a real object.
        BadScene{"sibling index past int range", R"({"name": "X", "objects": [{"name": "A", "components": [
                    {"type": "Crate", "fields": {"target": "A[99999999999]"}}]}]})",
                 {"'A'", "target", "A[99999999999]"}},
        BadScene{"object number that would wrap", R"({"name": "X", "objects": [{"name": "A"}, {"name": "C",
                    "components": [{"type": "Crate", "fields": {"target": "#18446744073709551617"}}]}]})",
                 {"'C'", "target", "#18446744073709551617"}},
        BadScene{"prefab outside content", R"({"name": "X", "objects": [{"prefab": "/etc/hostname"}]})",
                 {"/etc/hostname", "absolute path"}},
        BadScene{"prefab through dot dot", R"({"name": "X", "objects": [{"prefab": "../../../../../etc/hostname"}]})",
                 {"etc/hostname", "leads out"}},
        BadScene{"unknown tag", R"({"name": "X", "objects": [{"name": "A", "tag": "Nope Tag"}]})",
                 {"'A'", "tag", "Nope Tag"}},
        BadScene{"unknown layer", R"({"name": "X", "objects": [{"name": "A", "layer": "Nope Layer"}]})",
                 {"'A'", "layer", "Nope Layer"}},
        BadScene{"a later object is bad", R"({"name": "X", "objects": [
                    {"name": "Good", "components": [{"type": "Crate"}]},
                    {"name": "Bad", "components": [{"type": "Crate", "fields": {"weight": [1]}}]}]})",
                 {"'Bad'", "weight"}}),
    [](const ::testing::TestParamInfo<BadScene>& info) {
        // GoogleTest takes only letters, digits and underscores in these names and needs them
        // unique, so two descriptions must still differ after the replacement: "unknown top-level
        // key" becomes unknown_top_level_key. The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(Scenes, BadSceneRequestedDuringAFrameIsLoggedAndTheGameGoesOn) {
    scenes.loadNow("B");
    scenes.setBuildList(zz::BuildList({{"B", dir.entry("b.json", kSceneB)},
                                       {"Broken", dir.entry("broken.json", R"({"name": "Broken", "objects": [1]})")}}));
    zz::Log::clear();
    // The request is accepted because "Broken" is in the list. Its content, a number where an
    // object belongs, is only refused when the frame carries out the load, and the error then goes
    // to the log instead of out of runFrame.
    EXPECT_TRUE(scenes.requestLoad("Broken"));
    world.runFrame(0.1f);
    EXPECT_EQ(scenes.sceneName(), "B");
    ASSERT_FALSE(zz::Log::lines().empty());
    EXPECT_NE(zz::Log::lines().back().find("broken.json"), std::string::npos);
    EXPECT_NE(world.find("OnlyInB"), nullptr);
}

TEST_F(Scenes, BuildListNamesMustMatchTheSceneFiles) {
    // The list calls the scene Menu while the file calls itself A; the error must quote the name
    // found in the file.
    scenes.setBuildList(zz::BuildList({{"Menu", dir.entry("a.json", kSceneA)}}));
    try {
        scenes.loadNow("Menu");
        FAIL();
    } catch (const zz::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("'A'"), std::string::npos) << e.what();
    }
}

struct BadList {
    const char* what;
    const char* text;
    const char* mention;
};

class BadBuildLists : public ::testing::TestWithParam<BadList> {};

TEST_P(BadBuildLists, AreRejectedWithTheEntry) {
    TempDir dir;
    const std::string file = dir.write("build.json", GetParam().text);
    try {
        zz::BuildList::read(file);
        FAIL() << GetParam().what;
    } catch (const zz::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(GetParam().mention), std::string::npos) << e.what();
    }
}

// Entries count from 0 in the messages, so the one without a file is "scene 0". The duplicate case
// uses two different files, which leaves the repeated name as the reason for refusal.
INSTANTIATE_TEST_SUITE_P(Files, BadBuildLists,
                         ::testing::Values(BadList{"not json", "[", "malformed"},
                                           BadList{"no scenes", R"({"levels": []})", "scenes"},
                                           BadList{"entry without file", R"({"scenes": [{"name": "A"}]})", "scene 0"},
                                           BadList{"twice", R"({"scenes": [{"name": "A", "file": "a"},
                                                               {"name": "A", "file": "b"}]})", "twice"}),
                         [](const auto& info) { return zztest::testName(info.param.what); });

TEST(BuildList, FindsScenesByNameAndIndex) {
    zz::BuildList list({{"Menu", "scenes/Menu.json"}, {"Zazaredu", "scenes/Zazaredu.json"}});
    EXPECT_EQ(list.indexOf("Zazaredu"), 1);
    EXPECT_EQ(list.indexOf("zazaredu"), -1) << "names are case-sensitive";
    EXPECT_EQ(list.at(0)->name, "Menu");
    // With two entries, index 2 is the first past the end. Index -1 gives null too, so the result
    // of a failed indexOf can be passed to at().
    EXPECT_EQ(list.at(2), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
}

}  // namespace
