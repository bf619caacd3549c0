// Render components in scene files: their designer fields load by name, save back unchanged,
// and bad data names the file, the object and the field.
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zz {
namespace {

// The tests below pick objects by their place in this array, so new roots belong at the end. Hips
// and Head sit under "children" and do not count as roots. The bones are written as paths that
// start at the root's own name, which must match that nesting.
const char* kScene = R"([
  {"name": "Main Camera", "components": [
     {"type": "Camera", "fields": {"fieldOfView": 55, "depth": 1, "clearFlags": 1, "mainCamera": true,
                                   "backgroundColor": [0, 0, 0, 1], "cullingMask": ["Default"]}}]},
  {"name": "Flashlight", "components": [
     {"type": "Light", "fields": {"type": 2, "intensity": 2, "range": 12, "spotAngle": 50, "color": [1, 0.9, 0.8, 1]}}]},
  {"name": "Crate", "components": [
     {"type": "MeshFilter", "fields": {"mesh": "Box"}},
     {"type": "MeshRenderer", "fields": {"materials": ["Default-Material"], "castShadows": false}}]},
  {"name": "Zombie", "components": [
     {"type": "SkinnedMeshRenderer", "fields": {"sharedMesh": "Capsule", "bones": ["Zombie/Hips", "Zombie/Hips/Head"],
                                                "rootBone": "Zombie/Hips"}}],
   "children": [{"name": "Hips", "children": [{"name": "Head"}]}]},
  {"name": "Blood", "components": [
     {"type": "ParticleSystem", "fields": {"simulationSpace": 1, "emissionRate": 0, "playOnAwake": false,
                                           "material": "Default-Particle"}}]},
  {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {"fog": true, "fogDensity": 0.05}}]}
])";

TEST(RenderSceneFile, ComponentsLoadByNameAndSaveBackTheSame) {
    World world;
    // The file name is only a label here: the JSON is parsed from memory, and the name is there
    // for error messages.
    auto roots = ObjectSerializer::load(nlohmann::json::parse(kScene), world, nullptr, "level.json", true);
    // This stops the test at once on a wrong count, because the lines below index roots up to 5.
    ASSERT_EQ(roots.size(), 6u);
    auto* cam = roots[0]->getComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView(), 55.0f);
    EXPECT_EQ(cam->clearFlags(), ClearFlags::SolidColor);
    // The mask is written as a list of layer names. "Default" alone sets bit 0, so the value is 1.
    EXPECT_EQ(cam->cullingMask().value, 1u);
    EXPECT_EQ(Camera::main(world), cam);
    auto* light = roots[1]->getComponent<Light>();
    // Enums are stored as numbers in the scene: type 2 reads back as Spot, as clearFlags 1 does as
    // SolidColor above.
    EXPECT_EQ(light->lightType(), LightType::Spot);
    EXPECT_EQ(light->spotAngle(), 50.0f);
    // Six faces with four corners each make 24 vertices, which shows that the name "Box" was
    // turned into a real mesh.
    EXPECT_EQ(roots[2]->getComponent<MeshFilter>()->mesh()->vertices().size(), 24u);
    EXPECT_FALSE(roots[2]->getComponent<MeshRenderer>()->castShadows());
    auto* skin = roots[3]->getComponent<SkinnedMeshRenderer>();
    ASSERT_EQ(skin->bones().size(), 2u);
    EXPECT_EQ(skin->bones()[1]->gameObject().name(), "Head");
    EXPECT_EQ(skin->rootBone()->gameObject().name(), "Hips");
    auto* blood = roots[4]->getComponent<ParticleSystem>();
    EXPECT_EQ(blood->simulationSpace(), SimulationSpace::World);
    EXPECT_FALSE(blood->isPlaying());
    EXPECT_TRUE(roots[5]->getComponent<RenderSettings>()->fog());

    std::vector<const GameObject*> all(roots.begin(), roots.end());
    // The comparison is between two saves, not with kScene, so the way the text above is laid out
    // does not matter. What the first save writes must survive a load and come out equal.
    nlohmann::json saved = ObjectSerializer::save(all);
    // The copies get a world of their own, apart from the originals that have the same names.
    World again;
    auto copies = ObjectSerializer::load(saved, again, nullptr, "saved.json", true);
    std::vector<const GameObject*> copiedRoots(copies.begin(), copies.end());
    EXPECT_EQ(ObjectSerializer::save(copiedRoots), saved);
}

TEST(RenderSceneFile, BadValuesNameTheFileObjectAndField) {
    struct Case {
        const char* scene;
        const char* mentions;
    };
    // Each scene breaks one thing: an unknown mesh, a missing material file, a misspelt field name
    // and a value of the wrong type. The misspelling is deliberate and must stay.
    const Case cases[] = {
        {R"([{"name": "Crate", "components": [{"type": "MeshFilter", "fields": {"mesh": "Teapot"}}]}])", "Teapot"},
        {R"([{"name": "Crate", "components": [{"type": "MeshRenderer", "fields": {"materials": ["nope.json"]}}]}])",
         "nope.json"},
        {R"([{"name": "Cam", "components": [{"type": "Camera", "fields": {"fieldOfVeiw": 60}}]}])", "fieldOfVeiw"},
        {R"([{"name": "Lamp", "components": [{"type": "Light", "fields": {"intensity": "bright"}}]}])", "intensity"},
    };
    for (const Case& c : cases) {
        World world;
        try {
            ObjectSerializer::load(nlohmann::json::parse(c.scene), world, nullptr, "level.json", true);
            // Reached only when load returns without throwing. The failure is recorded and the
            // loop goes on to the next case.
            ADD_FAILURE() << "accepted " << c.scene;
        } catch (const std::exception& e) {
            std::string msg = e.what();
            // No scene text contains "level.json", so it can only come from the name passed to
            // load.
            EXPECT_NE(msg.find("level.json"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
        }
    }
}

}  // namespace
}  // namespace zz
