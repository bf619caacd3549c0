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
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdlib.h>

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
    // q and -q are the same rotation, so the sign of the dot product is dropped: equal rotations
    // give 1 either way.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << "rotations differ";
}

void expectNear(const zz::Matrix4& a, const zz::Matrix4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "element [" << c << "][" << r << "]";
}

// Packs the same parts as a .glb container or as .gltf text, so the tests that take the flag hold
// both readers to one set of numbers.
std::shared_ptr<zz::Model> importStrip(bool binary) {
    auto p = strip::parts();
    return zz::importGltf(binary ? strip::glb(p) : strip::gltf(p), binary ? "test/strip.glb" : "test/strip.gltf", "");
}

class StripFormats : public ::testing::TestWithParam<bool> {};

TEST_P(StripFormats, HierarchyComesAcrossMirroredIntoOurFrame) {
    auto m = importStrip(GetParam());
    // Nodes keep the file's indices: 0 Armature, 1 Lower, 2 Upper, 3 Strip. nodePath() joins the
    // names from the root down with slashes.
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
    // The order is the file's, Upper before Lower, not the node order. Vertex weights and bind
    // matrices index into this list, so sorting it would attach them to the wrong bones.
    EXPECT_EQ(skin.joints, (std::vector<int>{2, 1}));
    // Each inverse bind matrix undoes its joint's rest placement: Upper at (-0.25, 1, 0).
    expectNear(skin.inverseBindMatrices[0], glm::translate(zz::Matrix4(1.0f), Vector3(0.25f, -1, 0)));
    // Lower rests at (-0.25, 0, 0), so its inverse moves by +0.25 in x. The matrices have to be
    // mirrored along with the nodes for this to hold.
    expectNear(skin.inverseBindMatrices[1], glm::translate(zz::Matrix4(1.0f), Vector3(0.25f, 0, 0)));
    const zz::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
    ASSERT_TRUE(mesh.skinned());
    ASSERT_EQ(mesh.boneWeights().size(), 6u);
    EXPECT_EQ(mesh.boneWeights()[0].index[0], 1);  // bottom row: Lower, the skin's second joint
    EXPECT_FLOAT_EQ(mesh.boneWeights()[0].weight[0], 1.0f);
    EXPECT_EQ(mesh.boneWeights()[5].index[0], 0);  // top row: Upper
    // A vertex of the middle row is shared between both joints; its weights must still add up to
    // 1.
    EXPECT_FLOAT_EQ(mesh.boneWeights()[2].weight[0] + mesh.boneWeights()[2].weight[1], 1.0f);
}

TEST_P(StripFormats, TrianglesStillFaceTheWayTheirNormalsSay) {
    auto m = importStrip(GetParam());
    const zz::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
    expectNear(mesh.vertices()[1], Vector3(-0.5f, 0, 0));  // x mirrored
    // Mirroring x turns every triangle inside out unless its corner order is swapped too. The copy
    // gets its normals from the corner order alone, so a mismatch with the imported normals would
    // show.
    zz::Mesh copy;
    copy.setVertices(mesh.vertices());
    copy.setTriangles(mesh.triangles());
    copy.recalculateNormals();
    for (size_t i = 0; i < mesh.normals().size(); ++i) expectNear(copy.normals()[i], mesh.normals()[i]);
    expectNear(mesh.normals()[0], Vector3(0, 0, 1));
    // v turns round with the picture's rows: the bottom vertices sample the bottom row.
    ASSERT_EQ(mesh.uv().size(), 6u);
    EXPECT_FLOAT_EQ(mesh.uv()[0].y, 0.0f);
    EXPECT_FLOAT_EQ(mesh.uv()[4].y, 1.0f);
    EXPECT_FLOAT_EQ(mesh.uv()[1].x, 1.0f);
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
    // Mirroring x reverses turns about y and z, so the file's 90 degrees about z at t = 1 becomes
    // -90.
    expectSameRotation(upper->rotation.evaluate(1.0f), glm::angleAxis(glm::radians(-90.0f), Vector3(0, 0, 1)));
    // glm takes w first, so this is no rotation.
    expectSameRotation(upper->rotation.evaluate(2.0f), Quaternion(1, 0, 0, 0));
    // Step: held until the next key.
    expectNear(lower->position.evaluate(0.99f), Vector3(-0.25f, 0, 0));
    // At the key's own time the new value is already in force: y is 0 at 0.99 and 0.5 at 1.0.
    expectNear(lower->position.evaluate(1.0f), Vector3(-0.25f, 0.5f, 0));
    // Cubic with flat tangents: half way at the middle, eased near the ends.
    expectNear(upper->scale.evaluate(1.0f), Vector3(1.5f));
    // Scale goes from 1 to 2 in two seconds. At 0.25 a straight line would give 1.125; with s =
    // 0.125 the flat-tangent cubic gives 1 + 3*s*s - 2*s*s*s, about 1.043, which is below the
    // bound of 1.0625.
    EXPECT_LT(upper->scale.evaluate(0.25f).x, 1.0f + 0.125f / 2);
}

// Every StripFormats test runs twice, and the lambda gives the runs the suffixes Gltf and Glb.
INSTANTIATE_TEST_SUITE_P(Model, StripFormats, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Glb") : std::string("Gltf"); });

TEST(ModelEntry, BuildsNodesKeepsTheirNamesAndSkinsToThem) {
    // Registers the model under its path, so the "model" entry below finds it by name with no file
    // on disk.
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    zz::World world;
    json entry = {{"name", "Thing"}, {"model", "test/strip.gltf"},
                  {"children", {{{"name", "Armature"}, {"children", {{{"name", "Lower"}, {"tag", "Player"}}}}}}}};
    // Child entries are matched to the model's nodes by name: the Armature and Lower entries find
    // existing objects, and the tag is set on the one that is there.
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
    // The bones follow the skin's joint list {2, 1}, Upper then Lower, since the mesh's bone
    // weights index this array.
    EXPECT_EQ(renderer->bones()[0].get(), upper);
    EXPECT_EQ(renderer->bones()[1].get(), lower);
    // At rest every bone times its bind pose is the identity: the skin draws the mesh as it is.
    const auto& bind = renderer->sharedMesh()->bindposes();
    // Thing has no position of its own, so world space equals model space here; placed elsewhere,
    // the product would be its placement and not the identity.
    for (size_t i = 0; i < 2; ++i) expectNear(renderer->bones()[i]->localToWorldMatrix() * bind[i], zz::Matrix4(1.0f));
}

TEST(ModelEntry, ACopySharesTheMeshAndSkinsToItsOwnBones) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    zz::World world;
    json entry = {{"name", "Thing"}, {"model", "test/strip.gltf"}};
    auto objs = zz::ObjectSerializer::load(json::array({entry}), world, nullptr, "test", true);
    zz::GameObject* copy = zz::ObjectSerializer::copy(*objs[0], world, nullptr);
    ASSERT_TRUE(copy);
    auto* original = objs[0]->transform().find("Armature")->find("Strip")->gameObject().getComponent<zz::SkinnedMeshRenderer>();
    auto* copied = copy->transform().find("Armature")->find("Strip")->gameObject().getComponent<zz::SkinnedMeshRenderer>();
    ASSERT_TRUE(original && copied);
    EXPECT_EQ(original->sharedMesh(), copied->sharedMesh()) << "the mesh is shared, not copied";
    EXPECT_EQ(original->sharedMaterials(), copied->sharedMaterials());
    ASSERT_EQ(copied->bones().size(), 2u);
    // The bones must be those under the copy; pointing at the original's, the copied strip would
    // bend with the wrong object.
    EXPECT_TRUE(copied->bones()[0]->isChildOf(copy->transform()));
    EXPECT_EQ(copied->bones()[0]->gameObject().name(), "Upper");
}

TEST(ModelMaterials, ADoubleSidedSurfaceGetsItsBackFacesTurnedRound) {
    auto p = strip::parts();
    p.doc["materials"][0]["doubleSided"] = true;
    auto m = zz::importGltf(strip::gltf(p), "test/two-sided", "");
    const zz::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
    // The front has 6 vertices and 4 triangles. The back repeats both, giving 12 vertices and 2 *
    // 4 * 3 = 24 indices, so vertex 6 is the back of vertex 0 with its normal reversed.
    ASSERT_EQ(mesh.vertices().size(), 12u);
    ASSERT_EQ(mesh.triangles().size(), 24u);
    ASSERT_EQ(mesh.boneWeights().size(), 12u);
    expectNear(mesh.normals()[6], Vector3(0, 0, -1));
    zz::Mesh copy;
    copy.setVertices(mesh.vertices());
    copy.setTriangles(mesh.triangles());
    copy.recalculateNormals();
    expectNear(copy.normals()[6], Vector3(0, 0, -1));  // the back copy winds the other way
    expectNear(copy.normals()[0], Vector3(0, 0, 1));
}

// A 2 x 2 PNG, top row red and green, bottom row blue and white.
std::vector<uint8_t> twoByTwoPng() {
    // Four bytes per pixel, red, green, blue and alpha, left to right from the top row.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::vector<uint8_t> png;
    // stb hands the encoded bytes to the callback, whose first argument is the &png given below;
    // appending keeps them right even if they come in pieces. The last number is the row length, 2
    // pixels * 4 bytes = 8.
    EXPECT_TRUE(stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<uint8_t*>(data);
            static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes, bytes + size);
        },
        &png, 2, 2, 4, pixels, 8));
    return png;
}

TEST(ModelTextures, PicturesArriveRowsFromTheBottomWithTheirSampler) {
    // Clamped and unfiltered.
    const std::vector<uint8_t> png = twoByTwoPng();
    const size_t length = png.size();
    auto p = strip::parts();
    const size_t offset = p.bin.size();
    p.bin.insert(p.bin.end(), png.begin(), png.end());
    p.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}});
    // The index of the view just added, so this line has to follow the push_back; the chain is
    // then material, texture, image, view.
    p.doc["images"] = {{{"bufferView", p.doc["bufferViews"].size() - 1}, {"mimeType", "image/png"}}};
    p.doc["samplers"] = {{{"magFilter", 9728}, {"minFilter", 9728}, {"wrapS", 33071}, {"wrapT", 33071}}};
    p.doc["textures"] = {{{"source", 0}, {"sampler", 0}}};
    p.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    for (bool binary : {false, true}) {
        auto m = zz::importGltf(binary ? strip::glb(p) : strip::gltf(p), "test/textured", "");
        ASSERT_EQ(m->textures.size(), 1u);
        const zz::Texture2D& t = *m->textures[0];
        EXPECT_EQ(t.width(), 2);
        EXPECT_TRUE(t.mipmaps());
        EXPECT_EQ(t.filterMode(), zz::FilterMode::Point);
        EXPECT_EQ(t.wrapMode(), zz::WrapMode::Clamp);
        // getPixel() counts y from the bottom: the red pixel, top left in the PNG, is at (0, 1)
        // and the blue one below it at (0, 0).
        EXPECT_GT(t.getPixel(0, 1).r, 0.9f) << "the picture's top row is our last";
        EXPECT_GT(t.getPixel(0, 0).b, 0.9f);
        EXPECT_EQ(m->materials[0]->mainTexture(), m->textures[0]);
    }
    auto broken = p;
    // Only the picture's bytes are wiped; the strip's geometry before them stays good, so the
    // picture alone must make the import throw.
    std::fill(broken.bin.begin() + static_cast<long>(offset), broken.bin.end(), 0);
    EXPECT_THROW(zz::importGltf(strip::glb(broken), "test/textured", ""), zz::ModelError);
}

TEST(ModelEntry, PartsAreReachableByName) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    // The name after # picks a part of the model, and the type asked for decides the kind:
    // StripMesh can be loaded as a Mesh to draw and, below, as a TriangleMesh to collide with.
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

TEST(ModelEntry, AMeshColliderNamesAModelMeshAndRaysHitIt) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    zz::World world;
    json entry = {{"name", "Wall"},
                  {"position", {0, 0, 5}},
                  {"components", {{{"type", "MeshCollider"}, {"fields", {{"sharedMesh", "test/strip.gltf#StripMesh"}}}}}}};
    zz::ObjectSerializer::load(json::array({entry}), world, nullptr, "test", true);
    world.runFrame(0.02f);
    zz::RaycastHit hit;
    // The strip stands 1 m wide and 2 m tall at z = 5, facing -z.
    ASSERT_TRUE(world.system<zz::PhysicsWorld>().raycast({0.2f, 1.5f, 0}, {0, 0, 1}, hit, 10.0f));
    EXPECT_NEAR(hit.point.z, 5.0f, 1e-3f);
    EXPECT_FALSE(world.system<zz::PhysicsWorld>().raycast({0.7f, 1.5f, 0}, {0, 0, 1}, hit, 10.0f));
}

TEST(ModelEntry, ClipFileAddsCurvesEventsAndRootMotionToAModelClip) {
    zz::Assets::add<zz::Model>("test/strip.gltf", importStrip(false));
    // The clip file starts from the model's own clip and adds to it. Naming Lower as the root bone
    // takes its track out of the pose and gives it out through rootMotion() instead.
    auto clip = zz::parseClip(R"({"source": "test/strip.gltf#bend", "loop": true, "rootBone": "Lower",
        "curves": {"Attack Strike": [[0, 0], [1, 1]]}, "events": [{"time": 0.5, "function": "Step"}]})",
                              "test/bend.clip.json");
    EXPECT_TRUE(clip->loop);
    EXPECT_FLOAT_EQ(clip->length, 2.0f);
    EXPECT_EQ(clip->findTrack("Lower"), nullptr) << "the root bone's track became root motion";
    EXPECT_TRUE(clip->findTrack("Upper"));
    EXPECT_TRUE(clip->hasRootMotion());
    // Lower steps from y 0 to 0.5 at t = 1, so the motion between 0 and 1 is 0.5 up. It is a
    // difference: Lower's resting x of -0.25 does not appear.
    expectNear(clip->rootMotion(0.0f, 1.0f).position, Vector3(0, 0.5f, 0));
    ASSERT_EQ(clip->curves.size(), 1u);
    ASSERT_EQ(clip->events.size(), 1u);
    // An unknown bone and an unknown source clip both throw, so a misspelt name does not load as a
    // clip without motion.
    EXPECT_THROW(zz::parseClip(R"({"source": "test/strip.gltf#bend", "rootBone": "Nobody"})", "test/x.clip.json"),
                 std::exception);
    EXPECT_THROW(zz::parseClip(R"({"source": "test/strip.gltf#nothing"})", "test/x.clip.json"), std::exception);
}

// A .gltf beside its .bin: read from the model's folder, and nothing outside it.
TEST(ModelFiles, ATextFileReadsItsBufferFromBesideItButNotFromAbove) {
    // mkdtemp overwrites the X's with the name it picked, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zz_model_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path dir(pattern);
    std::filesystem::create_directories(dir / "models");
    auto p = strip::parts();
    auto write = [](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary: it is closed at the end of the statement, so the file is
        // complete before the importer opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    write(dir / "models" / "strip.bin", p.bin);
    // The same valid bytes as strip.bin, so only the place of this file can be the reason for a
    // refusal.
    write(dir / "secret.bin", p.bin);
    auto withUri = [&](const std::string& uri) {
        return strip::gltf(p, [&](json& d) { d["buffers"] = {{{"byteLength", p.bin.size()}, {"uri", uri}}}; });
    };
    write(dir / "models" / "strip.gltf", withUri("strip.bin"));
    write(dir / "models" / "sneaky.gltf", withUri("../secret.bin"));
    auto model = zz::importGltfFile((dir / "models" / "strip.gltf").string(), "models/strip.gltf");
    EXPECT_EQ(model->meshes[0].primitives[0].mesh->vertices().size(), 6u);
    try {
        zz::importGltfFile((dir / "models" / "sneaky.gltf").string(), "models/sneaky.gltf");
        ADD_FAILURE() << "read a buffer from outside the model's folder";
    } catch (const zz::ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("models/sneaky.gltf: "), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

// --- broken files ---

struct Broken {
    const char* name;
    strip::Edit edit;  // applied to the document before writing it out
    bool binary;
    // Runs after packing, so it can cut the file itself short, which an edit of the document
    // cannot do.
    std::function<void(std::vector<uint8_t>&)> bytes;  // applied to the written file
    const char* expect;                                // a piece of the message
};

// A case breaks either the document or the bytes; these two fill the other place, as calling an
// empty std::function would throw.
void noBytes(std::vector<uint8_t>&) {}
void noEdit(json&) {}

// The expected text points to what is wrong. Some cases need the strip's numbers: the accessor cut
// to 4 vertices leaves indices up to 5, so vertex 4 is reported; a third joint outruns the two
// bind matrices; Upper naming Lower as its child closes a loop, since Lower is its parent.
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
        // The name handed to importGltf() must open the message, so a user can tell which file is
        // meant.
        EXPECT_EQ(msg.rfind("test/broken: ", 0), 0u) << msg;
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
    }
}

INSTANTIATE_TEST_SUITE_P(Model, BrokenFiles, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// Found by the fuzzer: hostile bytes in the buffer itself, where the document edits above do
// not reach. Each case is read as a .gltf text and as a .glb container.
struct BrokenBuffer {
    const char* name;
    // Works on the parts before packing, so it may change the document and the binary buffer
    // together.
    std::function<void(strip::Parts&)> change;
    const char* expect;
};

// Points the strip's JOINTS_0 at float joint numbers, `joint` for every vertex.
void floatJoints(strip::Parts& p, float joint) {
    // The new data goes after the strip's own, so the offsets already in the document stay right.
    const size_t offset = p.bin.size();
    for (int v = 0; v < 6; ++v)
        for (float f : {joint, 0.0f, 0.0f, 0.0f}) {
            const auto* b = reinterpret_cast<const uint8_t*>(&f);
            p.bin.insert(p.bin.end(), b, b + 4);
        }
    p.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", 6 * 16}});
    p.doc["accessors"].push_back(
        {{"bufferView", p.doc["bufferViews"].size() - 1}, {"componentType", 5126}, {"count", 6}, {"type", "VEC4"}});
    // Replaces the strip's own joints; size() - 1 is the accessor added just above. glTF allows
    // only unsigned byte or short joints, so a well-formed file has no such floats.
    p.doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = p.doc["accessors"].size() - 1;
}

// Joint numbers need their range check while still floats: 1e22 does not fit a 64-bit integer, and
// converting it is undefined in C++. NaN fails every ordered comparison, so a check written as
// joint >= count would let it through.
const BrokenBuffer kBrokenBuffers[] = {
    // The picture's view ran past the buffer's end (the buffer holds only the picture's first
    // bytes) and the decoder read on beyond it.
    {"APictureViewPastItsBuffer",
     [](strip::Parts& p) {
         const std::vector<uint8_t> png = twoByTwoPng();
         const size_t offset = p.bin.size();
         // The view below claims the full PNG, but the last 27 bytes are left out, so it ends 27
         // bytes past the data. A .glb chunk is padded by at most 3 bytes, which cannot hide that.
         p.bin.insert(p.bin.end(), png.begin(), png.end() - 27);
         p.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", png.size()}});
         p.doc["images"] = {{{"bufferView", p.doc["bufferViews"].size() - 1}, {"mimeType", "image/png"}}};
         p.doc["textures"] = {{{"source", 0}}};
         p.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
     },
     "lie beyond"},
    {"APictureThatIsNoPicture",
     [](strip::Parts& p) {
         // View 0 belongs to the strip and holds its data, so the view is valid and only the
         // decoding can fail.
         p.doc["images"] = {{{"bufferView", 0}, {"mimeType", "image/png"}}};
         p.doc["textures"] = {{{"source", 0}}};
     },
     "images[0]: not a readable PNG or JPEG picture"},
    // Joint numbers beyond any integer were converted to one before the range check.
    {"AJointNumberFarPastAnyInteger", [](strip::Parts& p) { floatJoints(p, 1e22f); }, "joint 1e+22 is beyond"},
    {"AJointNumberThatIsNoNumber", [](strip::Parts& p) { floatJoints(p, std::nanf("")); }, "joint nan is beyond"},
};

class BrokenBuffers : public ::testing::TestWithParam<BrokenBuffer> {};

TEST_P(BrokenBuffers, FailWithTheFileAndWhatIsWrong) {
    auto p = strip::parts();
    GetParam().change(p);
    for (bool binary : {false, true}) {
        try {
            zz::importGltf(binary ? strip::glb(p) : strip::gltf(p), "test/broken", "");
            ADD_FAILURE() << "the broken file loaded";
        } catch (const zz::ModelError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("test/broken: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(GetParam().expect), std::string::npos) << msg;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Model, BrokenBuffers, ::testing::ValuesIn(kBrokenBuffers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenFiles, ABadModelInASceneEntryNamesTheSceneAndTheModel) {
    zz::World world;
    json entry = {{"name", "Thing"}, {"model", "models/no_such_model.glb"}};
    try {
        // A model that cannot be opened arrives as a LoadError that carries both names, so the
        // entry can be found from the scene.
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
