/*
 * Fills a world with objects at fixed places and in fixed colours that pixel tests can rely on,
 * and reads rendered pictures back for those checks. The scene builder returns plain pointers to
 * the parts a test may switch, move or measure; they own nothing and are good only while the
 * world's objects live, whereas the blood material is shared. Pictures hold four bytes per pixel
 * from the top row down, while cameras count from the bottom, so screen points have to go through
 * the flipping lookup. A test takes a path for its picture, renders to it and then loads it.
 */
#include "TestScene.h"

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialEffect.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"

#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>

namespace zz::rendertest {
namespace {

// Each call makes a new material, so changing one object's colour leaves the others alone.
std::shared_ptr<Material> lit(const Color& c) {
    auto m = std::make_shared<Material>(Shader::find("Standard"));
    m->setColor(c);
    return m;
}

GameObject* shape(World& world, const char* name, const char* mesh, const Vector3& at,
                  std::shared_ptr<Material> material) {
    GameObject* go = world.createGameObject(name);
    go->transform().setPosition(at);
    go->addComponent<MeshFilter>()->setMesh(Assets::load<Mesh>(mesh));
    go->addComponent<MeshRenderer>()->setSharedMaterial(std::move(material));
    return go;
}

}  // namespace

std::shared_ptr<Mesh> createLimbMesh() {
    auto mesh = createCylinder(2.0f, 0.25f, 16, 10);
    std::vector<BoneWeight> weights;
    for (const Vector3& v : mesh->vertices()) {
        // The cylinder runs from y = -1 to 1; blend over the middle fifth.
        float t = glm::clamp((v.y + 0.2f) / 0.4f, 0.0f, 1.0f);
        BoneWeight w;
        // The stronger bone goes first, so the first weight is never the smaller one. At y = 0.1,
        // t is 0.3 / 0.4 = 0.75, giving bones {1, 0} with weights 0.75 and 0.25; at y = -0.5, t
        // clamps to 0 and bone 0 has it all. The two weights add up to 1.
        w.index = {t > 0.5f ? 1 : 0, t > 0.5f ? 0 : 1, 0, 0};
        w.weight = t > 0.5f ? Vector4(t, 1 - t, 0, 0) : Vector4(1 - t, t, 0, 0);
        weights.push_back(w);
    }
    mesh->setBoneWeights(std::move(weights));
    // Bones at the bottom (y = -1) and the middle (y = 0) of the mesh, in bind pose.
    mesh->setBindposes({glm::inverse(glm::translate(Matrix4(1.0f), Vector3(0, -1, 0))),
                        glm::inverse(glm::translate(Matrix4(1.0f), Vector3(0, 0, 0)))});
    return mesh;
}

SceneParts buildTestScene(World& world, float bloodAmount) {
    SceneParts s;
    GameObject* settings = world.createGameObject("RenderSettings");
    auto* rs = settings->addComponent<RenderSettings>();
    rs->setFog(true);
    rs->setFogMode(FogMode::Linear);
    // The red box is about 6 units from the camera, well short of where the fog starts, so its
    // colour is not dimmed by it.
    rs->setFogStartDistance(12.0f);
    rs->setFogEndDistance(40.0f);
    rs->setFogColor(Color(0.1f, 0.1f, 0.12f, 1));

    auto floor = std::make_shared<Material>(Shader::find("Standard"));
    floor->setTexture("_MainTex", Assets::load<Texture2D>("generated/checker"));
    floor->setVector("_MainTex_ST", Vector4(16, 16, 0, 0));
    shape(world, "Floor", "Plane", Vector3(0, 0, 4), floor)->transform().setLocalScale(Vector3(4, 1, 4));
    // The centre is half the box's height up, so it rests on the floor at y = 0 and its front face
    // lies at z = -0.5, the point tests look at.
    s.box = shape(world, "Box", "Box", Vector3(0, 0.5f, 0), lit(Color(0.9f, 0.1f, 0.1f, 1)));
    shape(world, "Sphere", "Sphere", Vector3(-2, 0.5f, 1), lit(Color(0.2f, 0.3f, 0.9f, 1)));
    shape(world, "Capsule", "Capsule", Vector3(2.2f, 1, 1.5f), lit(Color(0.2f, 0.8f, 0.3f, 1)));
    shape(world, "Cylinder", "Cylinder", Vector3(4, 1, 5), lit(Color(0.9f, 0.8f, 0.2f, 1)));

    // The limb stands on the floor, its upper half turned 70 degrees towards -x.
    s.limb = world.createGameObject("Limb");
    s.limb->transform().setPosition(Vector3(-3.5f, 1.0f, 2.5f));
    GameObject* root = world.createGameObject("LimbRoot", &s.limb->transform());
    // The two bones stand just where the bind pose has them, at y = -1 and y = 0 of the limb. Bone
    // and inverse bind matrix therefore cancel out, and only the rotation below bends the mesh.
    root->transform().setLocalPosition(Vector3(0, -1, 0));
    s.limbTip = world.createGameObject("LimbMiddle", &root->transform());
    s.limbTip->transform().setLocalPosition(Vector3(0, 1, 0));
    s.limbTip->transform().setLocalRotation(math::euler(0, 0, 70));
    auto* skin = s.limb->addComponent<SkinnedMeshRenderer>();
    skin->setSharedMesh(createLimbMesh());
    // The order must match the bind poses and the indices in the bone weights: 0 is the bottom
    // bone, 1 the middle one.
    skin->setBones({&root->transform(), &s.limbTip->transform()});
    skin->setRootBone(&root->transform());
    skin->setSharedMaterial(lit(Color(0.8f, 0.6f, 0.9f, 1)));

    s.sun = world.createGameObject("Sun");
    s.sun->transform().setRotation(math::euler(50, 30, 0));
    auto* sun = s.sun->addComponent<Light>();
    sun->setLightType(LightType::Directional);
    sun->setIntensity(0.9f);
    sun->setShadows(true);

    s.lamp = world.createGameObject("Lamp");
    s.lamp->transform().setPosition(Vector3(1.5f, 2.0f, -1.0f));
    auto* lamp = s.lamp->addComponent<Light>();
    lamp->setLightType(LightType::Point);
    lamp->setColor(Color(1.0f, 0.6f, 0.3f, 1));
    lamp->setRange(6.0f);

    s.blood = world.createGameObject("BloodBurst");
    s.blood->transform().setPosition(Vector3(1.6f, 1.6f, 0.0f));
    auto* burst = s.blood->addComponent<ParticleSystem>();
    burst->setSimulationSpace(SimulationSpace::World);
    // With no steady emission, the particles come from the single burst of 40 below, which is
    // asked for after speed, size, lifetime and colour are set.
    burst->setEmissionRate(0);
    burst->setStartSpeed(1.0f);
    burst->setStartSize(0.25f);
    burst->setStartLifetime(2.0f);
    burst->setStartColor(Color(0.6f, 0.0f, 0.0f, 1));
    burst->emit(40);

    GameObject* cam = world.createGameObject("Main Camera");
    cam->transform().setPosition(Vector3(0, 1.6f, -6));
    cam->transform().setRotation(math::euler(8, 0, 0));
    s.camera = cam->addComponent<Camera>();
    s.camera->setMainCamera(true);
    s.camera->setClearFlags(ClearFlags::SolidColor);
    s.camera->setBackgroundColor(Color(0.05f, 0.07f, 0.12f, 1));
    auto* blood = cam->addComponent<MaterialEffect>();
    s.bloodMaterial = std::make_shared<Material>(Shader::find("ImageEffects/Blood"));
    s.bloodMaterial->setTexture("_BloodTex", Assets::load<Texture2D>("generated/blood"));
    s.bloodMaterial->setTexture("_BloodBump", Assets::load<Texture2D>("generated/blood_normal"));
    s.bloodMaterial->setFloat("_Distortion", 1.0f);
    s.bloodMaterial->setFloat("_BloodAmount", bloodAmount);
    blood->setMaterial(s.bloodMaterial);
    return s;
}

// Coordinates off the picture are clamped to the nearest edge pixel, so the picture must have at
// least one. In a picture 320 wide, (2, 2) starts at byte (2 * 320 + 2) * 4 = 2568. Alpha is left
// out.
glm::ivec3 Picture::at(int x, int y) const {
    x = glm::clamp(x, 0, width - 1);
    y = glm::clamp(y, 0, height - 1);
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// Fractions are cut off before the flip: with a height of 240, y = 100.7 becomes row 239 - 100 =
// 139, and y = 0 is the bottom row, 239.
glm::ivec3 Picture::atScreen(const Vector3& p) const {
    return at(static_cast<int>(p.x), height - 1 - static_cast<int>(p.y));
}

bool readPng(const std::string& path, Picture& out) {
    int n = 0;
    // The flip flag is shared by stb_image's callers, so it is set here rather than assumed; the
    // rows must come from the top for the lookups above.
    stbi_set_flip_vertically_on_load(0);
    // The last argument asks for four channels whatever the file holds, which the size sum below
    // depends on. The file's own count lands in n and is not used.
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &n, 4);
    if (!data) return false;
    out.rgba.assign(data, data + static_cast<size_t>(out.width) * out.height * 4);
    stbi_image_free(data);
    return true;
}

std::string outputPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(ZZ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace zz::rendertest
