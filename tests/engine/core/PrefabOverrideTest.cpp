// A prefab instance in a scene changes objects below its root by path: component fields, the
// object's name, flags and pose; paths that name nothing fail with the scene and the path.
#include "engine/core/Fields.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Prefab.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Scenes written as JSON are loaded against a small prefab held in memory, and the objects that
// result, or the error thrown, are checked. The prefab is a chain of Group, Body and Head, each
// with a Dial whose level and target show whether an override arrived. One test applies good
// overrides at all three depths; a parameterised one feeds in one bad override at a time. Both
// register the prefab before loading, since the scene refers to it by path.
class Dial : public zz::Behaviour {
    ZZ_COMPONENT(Dial, zz::Behaviour)
public:
    float level = 1.0f;
    zz::Handle<zz::GameObject> target;
};

}  // namespace

// These names are the keys that JSON fields are matched with, so a key such as "volume" finds no
// field and the load fails.
ZZ_DEFINE_COMPONENT(Dial) {
    type.field("level", &Dial::level);
    type.field("target", &Dial::target);
}

namespace {

void addGroupPrefab() {
    json root = json::parse(R"({"name": "Group", "components": [{"type": "Dial"}], "children": [
        {"name": "Body", "components": [{"type": "Dial", "fields": {"level": 2}}], "children": [
            {"name": "Head", "components": [{"type": "Dial"}]}]}]})");
    // The path given here is the one a scene's "prefab" key must name.
    zz::Assets::add<zz::Prefab>("test/group.json", std::make_shared<zz::Prefab>(std::make_shared<json>(root), "test/group.json"));
}

TEST(PrefabOverrides, ReachObjectsBelowTheRootByPath) {
    addGroupPrefab();
    zz::World world;
    // In nested braces, a list made up of pairs that start with a string becomes an object, and
    // other lists become arrays, so {1, 2, 3} stays an array. Within "set", the key "Dial"
    // addresses a component on the instance's root, while "Body" and "Body/Head" are paths to
    // objects below it.
    json objects = {{{"name", "Lamp"}},
                    {{"prefab", "test/group.json"},
                     {"name", "Second Group"},
                     {"set",
                      {{"Dial", {{"level", 5}}},
                       {"Body", {{"name", "Torso"}, {"position", {1, 2, 3}}, {"Dial", {{"level", 7}, {"target", "/Lamp"}}}}},
                       {"Body/Head", {{"active", false}, {"Dial", {{"enabled", false}}}}}}}}};
    auto made = zz::ObjectSerializer::load(objects, world, nullptr, "scenes/test.json", true);
    // The result has one entry for each top-level object, in scene order: Lamp, then the group.
    // Body and Head are reached through the group's transform.
    ASSERT_EQ(made.size(), 2u);
    zz::GameObject* group = made[1];
    EXPECT_FLOAT_EQ(group->getComponent<Dial>()->level, 5.0f);
    zz::Transform* torso = group->transform().find("Torso");
    ASSERT_TRUE(torso) << "renamed by the override";
    // The prefab itself gives Body level 2, so 7 can come only from the override.
    EXPECT_FLOAT_EQ(torso->gameObject().getComponent<Dial>()->level, 7.0f);
    EXPECT_EQ(torso->gameObject().getComponent<Dial>()->target.get(), made[0]);
    EXPECT_FLOAT_EQ(torso->localPosition().y, 2.0f);
    zz::Transform* head = torso->find("Head");
    ASSERT_TRUE(head) << "paths are the prefab's own names, found before any rename";
    EXPECT_FALSE(head->gameObject().activeSelf());
    EXPECT_FALSE(head->gameObject().getComponent<Dial>()->enabled());
}

struct BadOverride {
    // Used as the test's name suffix, so it must be unique in the suite and hold no spaces.
    const char* name;
    json set;
    const char* expect;
};

class BadOverrides : public ::testing::TestWithParam<BadOverride> {};

TEST_P(BadOverrides, NameTheSceneAndWhatIsWrong) {
    addGroupPrefab();
    zz::World world;
    json objects = {{{"prefab", "test/group.json"}, {"set", GetParam().set}}};
    try {
        zz::ObjectSerializer::load(objects, world, nullptr, "scenes/test.json", true);
        FAIL() << "loaded";
    } catch (const zz::LoadError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("scenes/test.json"), std::string::npos) << msg;
        EXPECT_NE(msg.find(GetParam().expect), std::string::npos) << msg;
    }
    // A failed load must leave no partly built objects behind in the world.
    EXPECT_TRUE(world.roots().empty());
}

// In the first case Body exists and Tail does not; the quotes in the expected text require the
// message to quote the full path.
INSTANTIATE_TEST_SUITE_P(
    Prefab, BadOverrides,
    ::testing::Values(BadOverride{"NoSuchObject", {{"Body/Tail", {{"Dial", {{"level", 1}}}}}}, "'Body/Tail'"},
                      BadOverride{"UnknownComponent", {{"Body", {{"Gizmo", {{"level", 1}}}}}}, "Gizmo"},
                      BadOverride{"ComponentTheObjectLacks", {{"Body", {{"Transform", {{"x", 1}}}}}}, "Transform"},
                      BadOverride{"UnknownField", {{"Body/Head", {{"Dial", {{"volume", 1}}}}}}, "volume"},
                      BadOverride{"NotAnObject", {{"Body", 3}}, "must be an object"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
