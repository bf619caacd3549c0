// Reading glTF: the hand-written strip's hierarchy, skin, material and clip in our left-handed
// frame; the objects a "model" entry builds; and broken files that must each fail clearly.
#include "StripModel.h"
#include "engine/animation/AnimationFiles.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/model/GltfImporter.h"
#include "engine/model/ModelAssets.h"
#include "engine/model/ModelError.h"
#include "engine/physics/CollisionShapes.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace {

using json = nlohmann::json;
using zz::Quaternion;
using zz::Vector3;

void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void expectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << "rotations differ";
}

void expectNear(const zz::Matrix4& a, const zz::Matrix4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "element [" << c << "][" << r << "]";
}

std::shared_ptr<zz::Model> importStrip(bool binary) {
    auto p = strip::parts();
    return zz::importGltf(binary ? strip::glb(p) : strip::gltf(p), binary ? "test/strip.glb" : "test/strip.gltf", "");
}

class StripFormats : public ::testing::TestWithParam<bool> {};

TEST_P(StripFormats, HierarchyComesAcrossMirroredIntoOurFrame) {
    auto m = importStrip(GetParam());
    ASSERT_EQ(m->nodes.size(), 4u);
    ASSERT_EQ(m->roots, std::vector<int>{0});
    EXPECT_EQ(m->nodePath(2), "Armature/Lower/Upper");
    EXPECT_EQ(m->nodePath(3), "Armature/Strip");
    // Lower sits at +x in the file's right-handed frame, which is -x in ours.
    expectNear(m->nodes[1].position, Vector3(-0.25f, 0, 0));
    expectNear(m->nodes[2].position, Vector3(0, 1, 0));
}

TEST_P(StripFormats, SkinKeepsTheFilesJointOrderAndItsBindMatrices) {
    auto m = importStrip(GetParam());
    ASSERT_EQ(m->skins.size(), 1u);
    const zz::ModelSkin& skin = m->skins[0];
    EXPECT_EQ(skin.joints, (std::vector<int>{2, 1}));
    // Each inverse bind matrix undoes its joint's rest placement: Upper at (-0.25, 1, 0).
    expectNear(skin.inverseBindMatrices[0], glm::translate(zz::Matrix4(1.0f), Vector3(0.25f, -1, 0)));
    expectNear(skin.inverseBindMatrices[1], glm::translate(zz::Matrix4(1.0f), Vector3(0.25f, 0, 0)));
    const zz::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
    ASSERT_TRUE(mesh.skinned());
    ASSERT_EQ(mesh.boneWeights().size(), 6u);
    EXPECT_EQ(mesh.boneWeights()[0].index[0], 1);  // bottom row: Lower, the skin's second joint
    EXPECT_FLOAT_EQ(mesh.boneWeights()[0].weight[0], 1.0f);
    EXPECT_EQ(mesh.boneWeights()[5].index[0], 0);  // top row: Upper
    EXPECT_FLOAT_EQ(mesh.boneWeights()[2].weight[0] + mesh.boneWeights()[2].weight[1], 1.0f);
}

TEST_P(StripFormats, TrianglesStillFaceTheWayTheirNormalsSay) {
    auto m = importStrip(GetParam());
    const zz::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
    expectNear(mesh.vertices()[1], Vector3(-0.5f, 0, 0));  // x mirrored
    zz::Mesh copy;
    copy.setVertices(mesh.vertices());
    copy.setTriangles(mesh.triangles());
    copy.recalculateNormals();
    for (size_t i = 0; i < mesh.normals().size(); ++i) expectNear(copy.normals()[i], mesh.normals()[i]);
    expectNear(mesh.normals()[0], Vector3(0, 0, 1));
}

TEST_P(StripFormats, MaterialMapsOntoTheStandardShader) {
    auto m = importStrip(GetParam());
    ASSERT_EQ(m->materials.size(), 1u);
    const zz::Material& mat = *m->materials[0];
    EXPECT_EQ(mat.shader()->name(), "Standard");
    EXPECT_FLOAT_EQ(mat.color().g, 0.6f);
    EXPECT_FLOAT_EQ(mat.getFloat("_Glossiness"), 0.25f);
    EXPECT_FLOAT_EQ(mat.getFloat("_Cutoff"), 0.3f);
    EXPECT_TRUE(mat.isKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_TRUE(mat.isKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(mat.getColor("_EmissionColor").r, 0.1f);
}

TEST_P(StripFormats, ClipSamplesLinearStepAndCubicChannels) {
    auto m = importStrip(GetParam());
    auto clip = m->findClip("bend");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->length, 2.0f);
    const zz::BoneTrack* upper = clip->findTrack("Upper");
    const zz::BoneTrack* lower = clip->findTrack("Lower");
    ASSERT_TRUE(upper && lower);
    // 45 degrees about z at t = 0.5; mirrored, the turn goes the other way round.
    expectSameRotation(upper->rotation.evaluate(0.5f), glm::angleAxis(glm::radians(-45.0f), Vector3(0, 0, 1)));
    expectSameRotation(upper->rotation.evaluate(1.0f), glm::angleAxis(glm::radians(-90.0f), Vector3(0, 0, 1)));
    expectSameRotation(upper->rotation.evaluate(2.0f), Quaternion(1, 0, 0, 0));
    // Step: held until the next key.
    expectNear(lower->position.evaluate(0.99f), Vector3(-0.25f, 0, 0));
    expectNear(lower->position.evaluate(1.0f), Vector3(-0.25f, 0.5f, 0));
    // Cubic with flat tangents: half way at the middle, eased near the ends.
    expectNear(upper->scale.evaluate(1.0f), Vector3(1.5f));
    EXPECT_LT(upper->scale.evaluate(0.25f).x, 1.0f + 0.125f / 2);
}

INSTANTIATE_TEST_SUITE_P(Model, StripFormats, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Glb") : std::string("Gltf"); });

TEST(ModelEntry, BuildsNodesKeepsTheirNamesAndSkinsToThem) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    zz::World world;
    json entry = {{"name", "Thing"}, {"model", "test/strip.gltf"},
                  {"children", {{{"name", "Armature"}, {"children", {{{"name", "Lower"}, {"tag", "Player"}}}}}}}};
    auto objs = zz::ObjectSerializer::load(json::array({entry}), world, nullptr, "test", true);
    ASSERT_EQ(objs.size(), 1u);
    zz::Transform* armature = objs[0]->transform().find("Armature");
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->childCount(), 2) << "the child entry adds to the model's node, no sibling";
    zz::Transform* lower = armature->find("Lower");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->gameObject().tag(), "Player");
    zz::Transform* upper = lower->find("Upper");
    ASSERT_TRUE(upper);
    auto* renderer = armature->find("Strip")->gameObject().getComponent<zz::SkinnedMeshRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->bones().size(), 2u);
    EXPECT_EQ(renderer->bones()[0].get(), upper);
    EXPECT_EQ(renderer->bones()[1].get(), lower);
    // At rest every bone times its bind pose is the identity: the skin draws the mesh as it is.
    const auto& bind = renderer->sharedMesh()->bindposes();
    for (size_t i = 0; i < 2; ++i) expectNear(renderer->bones()[i]->localToWorldMatrix() * bind[i], zz::Matrix4(1.0f));
}

TEST(ModelEntry, PartsAreReachableByName) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    EXPECT_TRUE(zz::Assets::load<zz::AnimationClip>("test/strip.gltf#bend"));
    EXPECT_TRUE(zz::Assets::load<zz::Mesh>("test/strip.gltf#StripMesh"));
    EXPECT_TRUE(zz::Assets::load<zz::Material>("test/strip.gltf#Skin"));
    auto tri = zz::Assets::load<zz::TriangleMesh>("test/strip.gltf#StripMesh");
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->triangleCount(), 4);
    std::string error;
    EXPECT_FALSE(zz::Assets::load<zz::Mesh>("test/strip.gltf#Nothing", &error));
    EXPECT_NE(error.find("no part named 'Nothing'"), std::string::npos) << error;
}

TEST(ModelEntry, ClipFileAddsCurvesEventsAndRootMotionToAModelClip) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    auto clip = zz::parseClip(R"({"source": "test/strip.gltf#bend", "loop": true, "rootBone": "Lower",
        "curves": {"Attack Strike": [[0, 0], [1, 1]]}, "events": [{"time": 0.5, "function": "Step"}]})",
                              "test/bend.clip.json");
    EXPECT_TRUE(clip->loop);
    EXPECT_FLOAT_EQ(clip->length, 2.0f);
    EXPECT_EQ(clip->findTrack("Lower"), nullptr) << "the root bone's track became root motion";
    EXPECT_TRUE(clip->findTrack("Upper"));
    EXPECT_TRUE(clip->hasRootMotion());
    expectNear(clip->rootMotion(0.0f, 1.0f).position, Vector3(0, 0.5f, 0));
    ASSERT_EQ(clip->curves.size(), 1u);
    ASSERT_EQ(clip->events.size(), 1u);
    EXPECT_THROW(zz::parseClip(R"({"source": "test/strip.gltf#bend", "rootBone": "Nobody"})", "test/x.clip.json"),
                 std::exception);
    EXPECT_THROW(zz::parseClip(R"({"source": "test/strip.gltf#nothing"})", "test/x.clip.json"), std::exception);
}

// --- broken files ---

struct Broken {
    const char* name;
    strip::Edit edit;  // applied to the document before writing it out
    bool binary;
    std::function<void(std::vector<uint8_t>&)> bytes;  // applied to the written file
    const char* expect;                                // a piece of the message
};

void noBytes(std::vector<uint8_t>&) {}
void noEdit(json&) {}

const Broken kBroken[] = {
    {"TruncatedGlb", noEdit, true, [](auto& b) { b.resize(b.size() / 2); }, "truncated"},
    {"TruncatedHeader", noEdit, true, [](auto& b) { b.resize(10); }, "header is cut short"},
    {"TruncatedText", noEdit, false, [](auto& b) { b.resize(b.size() / 2); }, "test/broken"},
    {"AccessorPastItsView", [](json& d) { d["accessors"][0]["count"] = 600; }, false, noBytes, "accessors[0]"},
    {"AccessorOffsetPastItsView", [](json& d) { d["accessors"][1]["byteOffset"] = 4000; }, true, noBytes,
     "accessors[1]"},
    {"ViewPastItsBuffer", [](json& d) { d["bufferViews"][2]["byteLength"] = 100000; }, true, noBytes,
     "bufferViews[2]"},
    {"MissingBufferFile", [](json& d) { d["buffers"] = {{{"byteLength", 10}, {"uri", "missing.bin"}}}; }, false,
     noBytes, "missing.bin"},
    {"NoBuffers", [](json& d) { d["buffers"] = json::array(); }, true, noBytes, "buffers"},
    {"NodeCycle", [](json& d) { d["nodes"][2]["children"] = {1}; }, false, noBytes, "nodes["},
    {"NodeItsOwnChild", [](json& d) { d["nodes"][1]["children"] = {1}; }, false, noBytes, "nodes[1]"},
    {"ChildOutOfRange", [](json& d) { d["nodes"][0]["children"] = {1, 9}; }, true, noBytes, "nodes[9]"},
    {"JointOutOfRange", [](json& d) { d["skins"][0]["joints"] = {2, 7}; }, false, noBytes, "skins[0].joints"},
    {"TooFewBindMatrices", [](json& d) { d["skins"][0]["joints"] = {2, 1, 0}; }, false, noBytes,
     "inverseBindMatrices"},
    {"WrongPositionType", [](json& d) { d["accessors"][0]["type"] = "VEC2"; }, false, noBytes, "expected VEC3"},
    {"IndexPastTheVertices", [](json& d) { d["accessors"][0]["count"] = 4; }, false, noBytes,
     "vertex 4 is beyond the 4 vertices"},
    {"NormalOfTheWrongType", [](json& d) { d["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 10; }, true,
     noBytes, "expected VEC3"},
    {"MaterialOutOfRange", [](json& d) { d["meshes"][0]["primitives"][0]["material"] = 4; }, true, noBytes,
     "materials[4]"},
    {"SamplerInputMissing", [](json& d) { d["animations"][0]["samplers"][0]["input"] = 12; }, false, noBytes,
     "animations[0]"},
    {"UnknownAlphaMode", [](json& d) { d["materials"][0]["alphaMode"] = "GLOW"; }, false, noBytes, "alphaMode"},
    {"RequiredExtension", [](json& d) { d["extensionsRequired"] = {"KHR_draco_mesh_compression"}; }, true, noBytes,
     "KHR_draco"},
};

class BrokenFiles : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenFiles, FailWithTheFileAndWhatIsWrong) {
    const Broken& c = GetParam();
    auto p = strip::parts();
    std::vector<uint8_t> bytes = c.binary ? strip::glb(p, c.edit) : strip::gltf(p, c.edit);
    c.bytes(bytes);
    try {
        zz::importGltf(bytes, "test/broken", ZZ_CONTENT_DIR);
        FAIL() << "the broken file loaded";
    } catch (const zz::ModelError& e) {
        const std::string msg = e.what();
        EXPECT_EQ(msg.rfind("test/broken: ", 0), 0u) << msg;
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }
}

INSTANTIATE_TEST_SUITE_P(Model, BrokenFiles, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenFiles, ABadModelInASceneEntryNamesTheSceneAndTheModel) {
    zz::World world;
    json entry = {{"name", "Thing"}, {"model", "models/no_such_model.glb"}};
    try {
        zz::ObjectSerializer::load(json::array({entry}), world, nullptr, "scenes/test.json", true);
        FAIL() << "loaded";
    } catch (const zz::LoadError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("scenes/test.json"), std::string::npos) << msg;
        EXPECT_NE(msg.find("models/no_such_model.glb"), std::string::npos) << msg;
    }
    EXPECT_TRUE(world.roots().empty()) << "a failed load leaves nothing behind";
}

}  // namespace
