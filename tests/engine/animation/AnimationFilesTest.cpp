// Clip, controller and skeleton files: the test content loads, and broken files are refused
// with the file and the place of the fault.
#include "AnimationTestRig.h"
#include "engine/animation/AnimationFileError.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace animtest;
using ::testing::HasSubstr;

namespace {

// Loads the controller and skeleton through the asset path, then checks facts that need real
// parsing: layer and state order, a parameter linked to a clip's curve, and a bone list equal to
// the one built in code. The same error string serves both loads and is printed when a pointer
// comes back empty. The ASSERT lines matter here, since the lines after them dereference the
// result.
TEST(ContentFiles, TheTestControllerSkeletonAndClipsLoad) {
    useTestContent();
    std::string error;
    auto controller = zz::Assets::load<zz::AnimatorController>("animation/test/humanoid.controller.json", &error);
    ASSERT_TRUE(controller) << error;
    EXPECT_EQ(controller->layers.size(), 2u);
    EXPECT_EQ(controller->layers[1].states[1].name, "Feeding State");
    // The curve-driven parameter is found from the attack clip.
    ASSERT_EQ(controller->drivenParameters.size(), 1u);
    // A driven parameter is stored as an index into the controller's own parameter list, so its
    // name has to be looked up there. The size assertion before it keeps the [0] in range.
    EXPECT_EQ(controller->parameters[static_cast<size_t>(controller->drivenParameters[0])].name, "AttackDamage");

    auto skeleton = zz::Assets::load<zz::Skeleton>("animation/test/humanoid.skeleton.json", &error);
    ASSERT_TRUE(skeleton) << error;
    // The file and the procedural humanoid are the same skeleton.
    const zz::Skeleton made = zz::Skeleton::humanoid();
    // Equal sizes are asserted rather than expected because the loop below indexes both lists with
    // one counter. Bones are paired by position and not by name, so the file must keep the order
    // of the procedural skeleton.
    ASSERT_EQ(skeleton->bones.size(), made.bones.size());
    for (size_t i = 0; i < made.bones.size(); ++i) {
        EXPECT_EQ(skeleton->bones[i].name, made.bones[i].name);
        EXPECT_EQ(skeleton->bones[i].parent, made.bones[i].parent);
        // The length of the difference is the distance between the two positions. It gets a small
        // tolerance because one side is read from decimal text, while names, parents and roles
        // must match exactly.
        EXPECT_NEAR(glm::length(skeleton->bones[i].position - made.bones[i].position), 0.0f, 1e-4f);
        EXPECT_EQ(skeleton->bones[i].role, made.bones[i].role);
    }
}

// A failed load gives back an empty pointer and fills the error string, unlike the parse functions
// tested below, which throw an AnimationFileError.
TEST(ContentFiles, AMissingAssetReportsItsName) {
    useTestContent();
    std::string error;
    EXPECT_FALSE(zz::Assets::load<zz::AnimationClip>("animation/test/nothing.clip.json", &error));
    EXPECT_THAT(error, HasSubstr("animation/test/nothing.clip.json"));
}

// One refused text and what its message must say, shared by the controller, clip and skeleton
// suites. The name becomes the last part of the test's name, so it may hold only letters, digits
// and underscores and must be unique within its suite. The pointers are not owned: they point at
// string literals, which live as long as the program.
struct BadFile {
    const char* name;
    const char* text;
    // Matched as a substring, so the tail of a path is enough: "conditions[0].mode" also matches a
    // message that gives the full path from layers[0] down.
    const char* place;    // must appear in the message
    const char* problem;  // so must this
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadFile. Without it a failing case would be printed as the raw bytes of the struct instead of
// its name.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class BadController : public ::testing::TestWithParam<BadFile> {};

// Runs once for each BadFile of the suite. The text goes straight to the parser with a made-up
// file name, and the thrown message must contain that name, the place and the problem. An
// exception of another type is not caught here and fails the test as well.
TEST_P(BadController, IsRefusedNamingFileAndPlace) {
    // Several cases name the walk clip, which has to be found under the content directory so that
    // the fault under test is the one reported, and not a clip that cannot be loaded.
    useTestContent();
    const BadFile& b = GetParam();
    try {
        zz::parseController(b.text, "broken.controller.json");
        // Reached when the parser returned without throwing. FAIL ends the test here, so a text
        // that is wrongly accepted cannot pass unnoticed.
        FAIL() << "accepted";
    } catch (const zz::AnimationFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("broken.controller.json"));
        EXPECT_THAT(e.what(), HasSubstr(b.place));
        EXPECT_THAT(e.what(), HasSubstr(b.problem));
    }
}

// A macro and not a constant, because the cases splice it between raw strings and the compiler
// joins only adjacent literals. Used twice with "," between, it gives two states named A, which
// DuplicateState expects to be refused at states[1].
#define STATE_A R"({"name": "A", "clip": "animation/test/walk.clip.json"})"

// Indices in the places count from zero: DuplicateParameter declares P twice and expects
// parameters[1].name, the second one. Some parameter cases leave the layers empty, so the
// parameter's fault must be the one reported. Line breaks inside the raw strings become part of
// the JSON, which is harmless as long as they fall between tokens. The lambda at the end turns
// each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadController,
    ::testing::Values(
        BadFile{"NotJson", "{\"layers\": [", "byte", "not valid JSON"},
        BadFile{"UnknownTopField", R"({"layers": [{"name": "L", "states": [)" STATE_A R"(]}], "layer": 1})", "layer",
                "unknown field"},
        BadFile{"NoLayers", R"({"parameters": []})", "", "missing field \"layers\""},
        BadFile{"UnknownParameterType", R"({"parameters": [{"name": "P", "type": "double"}], "layers": []})",
                "parameters[0].type", "unknown parameter type"},
        BadFile{"DuplicateParameter",
                R"({"parameters": [{"name": "P", "type": "int"}, {"name": "P", "type": "bool"}], "layers": []})",
                "parameters[1].name", "declared twice"},
        BadFile{"TriggerWithDefault", R"({"parameters": [{"name": "T", "type": "trigger", "default": true}],
                "layers": []})",
                "parameters[0].default", "a trigger has no default"},
        BadFile{"TransitionToNowhere",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": "animation/test/walk.clip.json",
                "transitions": [{"to": "B", "exitTime": 1}]}]}]})",
                "layers[0].states[0].transitions[0].to", "no state named \"B\""},
        BadFile{"ConditionOnUnknownParameter",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "A",
                "conditions": [{"parameter": "Speed", "mode": "greater"}]}]}]}]})",
                "layers[0].states[0].transitions[0].conditions[0].parameter", "no parameter named \"Speed\""},
        BadFile{"ModeNotForTheKind",
                R"({"parameters": [{"name": "B", "type": "bool"}], "layers": [{"name": "L", "states": [{"name": "A",
                "transitions": [{"to": "A", "conditions": [{"parameter": "B", "mode": "greater"}]}]}]}]})",
                "conditions[0].mode", "does not suit"},
        BadFile{"TransitionWithNothingToWaitFor",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
                "layers[0].states[0].transitions[0]", "a condition or an exit time"},
        BadFile{"MissingClip",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": "animation/test/none.clip.json"}]}]})",
                "layers[0].states[0].clip", "cannot be loaded"},
        BadFile{"ClipAndBlendTree",
                R"({"parameters": [{"name": "S", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "A",
                "clip": "animation/test/walk.clip.json", "blendTree": {"parameter": "S", "children": []}}]}]})",
                "layers[0].states[0]", "not both"},
        BadFile{"BlendTreeOverAnInt",
                R"({"parameters": [{"name": "S", "type": "int"}], "layers": [{"name": "L", "states": [{"name": "A",
                "blendTree": {"parameter": "S", "children": [{"clip": "animation/test/walk.clip.json",
                "threshold": 0}]}}]}]})",
                "blendTree.parameter", "float parameter"},
        BadFile{"UnknownBlending",
                R"({"layers": [{"name": "L", "blending": "multiply", "states": [)" STATE_A R"(]}]})",
                "layers[0].blending", "unknown blending"},
        BadFile{"DuplicateState", R"({"layers": [{"name": "L", "states": [)" STATE_A "," STATE_A R"(]}]})",
                "layers[0].states[1]", "declared twice"},
        BadFile{"DuplicateLayer",
                R"({"layers": [{"name": "L", "states": [)" STATE_A R"(]}, {"name": "L", "states": [)" STATE_A R"(]}]})",
                "layers[1].name", "declared twice"},
        BadFile{"UnknownDefaultState",
                R"({"layers": [{"name": "L", "defaultState": "Z", "states": [)" STATE_A R"(]}]})",
                "layers[0].defaultState", "no state named \"Z\""},
        BadFile{"ExitTimeOnAnyState",
                R"({"layers": [{"name": "L", "states": [)" STATE_A R"(], "anyState": [{"to": "A", "exitTime": 1}]}]})",
                "layers[0].anyState[0].exitTime", "no source"},
        BadFile{"UnknownBehaviourType",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "behaviours": [{"type": "NoSuchLink"}]}]}]})",
                "layers[0].states[0].behaviours[0].type", "no behaviour type named \"NoSuchLink\""},
        BadFile{"ComponentIsNotAStateBehaviour",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "behaviours": [{"type": "Animator"}]}]}]})",
                "layers[0].states[0].behaviours[0].type", "not a state behaviour"},
        BadFile{"UnknownBehaviourField",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "behaviours": [{"type": "RecordingBehaviour",
                "fields": {"lable": "x"}}]}]}]})",
                "layers[0].states[0].behaviours[0].fields.lable", "has no field \"lable\""},
        BadFile{"BehaviourFieldOfTheWrongKind",
                R"({"layers": [{"name": "L", "states": [{"name": "A", "behaviours": [{"type": "RecordingBehaviour",
                "fields": {"weight": "heavy"}}]}]}]})",
                "field 'weight'", "an integer"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadClip : public ::testing::TestWithParam<BadFile> {};

// Works as the controller test does, but sets no content directory, since none of these clip texts
// refers to another file.
TEST_P(BadClip, IsRefusedNamingFileAndPlace) {
    const BadFile& b = GetParam();
    try {
        zz::parseClip(b.text, "broken.clip.json");
        FAIL() << "accepted";
    } catch (const zz::AnimationFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("broken.clip.json"));
        EXPECT_THAT(e.what(), HasSubstr(b.place));
        EXPECT_THAT(e.what(), HasSubstr(b.problem));
    }
}

// The first number of a key is its time: in KeysOutOfOrder 0.5 is followed by 0.2, so the second
// key, position[1], is at fault. That text gives no length either, so the key's fault has to be
// reported ahead of the missing length. NoLength has neither a length nor keys and must end with a
// length that is not greater than 0. EventAfterTheEnd puts an event at 1.5 in a clip of length 1.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadClip,
    ::testing::Values(
        BadFile{"KeysOutOfOrder", R"({"bones": {"Hips": {"position": [[0.5, 0, 0, 0], [0.2, 0, 1, 0]]}}})",
                "bones.Hips.position[1]", "must not decrease"},
        BadFile{"KeyOfTheWrongWidth", R"({"bones": {"Hips": {"rotation": [[0, 0, 0]]}}})", "bones.Hips.rotation[0]",
                "4 numbers"},
        BadFile{"UnknownTrackField", R"({"bones": {"Hips": {"size": [[0, 1, 1, 1]]}}})", "bones.Hips.size",
                "unknown field"},
        BadFile{"NoLength", R"({"bones": {}})", "length", "greater than 0"},
        BadFile{"EventAfterTheEnd", R"({"length": 1, "events": [{"time": 1.5, "function": "Step"}]})",
                "events[0].time", "within the clip's length"},
        BadFile{"EventWithoutFunction", R"({"length": 1, "events": [{"time": 0.5}]})", "events[0]",
                "missing field \"function\""},
        BadFile{"EventWithTwoArguments",
                R"({"length": 1, "events": [{"time": 0.5, "function": "F", "int": 1, "float": 2}]})", "events[0]",
                "at most one argument"},
        BadFile{"CurveKeyNotANumber", R"({"length": 1, "curves": {"Damage": [[0, "high"]]}})", "curves.Damage[0]",
                "expected a number"}),
    [](const auto& info) { return std::string(info.param.name); });

class BadSkeleton : public ::testing::TestWithParam<BadFile> {};

// The skeleton texts are self-contained too, so this needs no content directory.
TEST_P(BadSkeleton, IsRefusedNamingFileAndPlace) {
    const BadFile& b = GetParam();
    try {
        zz::parseSkeleton(b.text, "broken.skeleton.json");
        FAIL() << "accepted";
    } catch (const zz::AnimationFileError& e) {
        EXPECT_THAT(e.what(), HasSubstr("broken.skeleton.json"));
        EXPECT_THAT(e.what(), HasSubstr(b.place));
        EXPECT_THAT(e.what(), HasSubstr(b.problem));
    }
}

// A parent must be listed before its children: Head names Neck, which exists but comes one entry
// later, and is reported as no bone of that name. For a role or a name used twice, the second bone
// is the one blamed, hence bones[1] in both cases.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadSkeleton,
    ::testing::Values(BadFile{"ParentListedLater",
                              R"({"bones": [{"name": "Head", "parent": "Neck"}, {"name": "Neck"}]})",
                              "bones[0].parent", "no bone named \"Neck\""},
                      BadFile{"UnknownRole", R"({"bones": [{"name": "Tail", "humanoid": "Tail"}]})",
                              "bones[0].humanoid", "unknown humanoid role"},
                      BadFile{"RoleTakenTwice",
                              R"({"bones": [{"name": "A", "humanoid": "Head"}, {"name": "B", "humanoid": "Head"}]})",
                              "bones[1].humanoid", "taken twice"},
                      BadFile{"DuplicateBone", R"({"bones": [{"name": "A"}, {"name": "A"}]})", "bones[1].name",
                              "appears twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
