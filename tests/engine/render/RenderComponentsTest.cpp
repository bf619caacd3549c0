// Render components and assets without a GL context: what headless runs and game code rely on.
#include "TestScene.h"

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/render/Room.h"
#include "engine/render/Portal.h"
#include "engine/render/ViewLights.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/WindowedRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace zz {
namespace {

using namespace rendertest;

// Exercises cameras, materials, meshes, textures, particles, lights and rooms on the CPU, with no
// renderer created. Tests that need objects build their own World, add components and query them
// directly or after running a few frames, so object state is not carried from one test to the
// next. Screen size and quality settings are shared by the whole process, and the tests that
// change them to unusual values put them back. The last group checks what a renderer would be fed:
// which lights and rooms a view keeps, and how lights are sorted into clusters.
Camera* addCamera(World& world, const char* name, bool main, const Vector3& at = Vector3(0.0f)) {
    GameObject* go = world.createGameObject(name);
    go->transform().setPosition(at);
    auto* c = go->addComponent<Camera>();
    c->setMainCamera(main);
    return c;
}

TEST(MainCamera, IsTheFirstEnabledMarkedCameraOnAnActiveObject) {
    World world;
    EXPECT_EQ(Camera::main(world), nullptr);
    Camera* plain = addCamera(world, "Plain", false);
    EXPECT_EQ(Camera::main(world), nullptr);  // a camera the scene does not mark is never main
    Camera* first = addCamera(world, "Player", true);
    Camera* second = addCamera(world, "Monitor", true);
    EXPECT_EQ(Camera::main(world), first);
    first->gameObject().setActive(false);  // the kit pause deactivates the player
    EXPECT_EQ(Camera::main(world), second);
    // The first camera's object is still inactive here, so disabling the second leaves no
    // candidate at all.
    second->setEnabled(false);
    EXPECT_EQ(Camera::main(world), nullptr);
    first->gameObject().setActive(true);
    EXPECT_EQ(Camera::main(world), first);
    // The second camera is still disabled, so the result must be null and not a pointer to the
    // destroyed first one.
    world.destroyImmediate(&first->gameObject());
    EXPECT_EQ(Camera::main(world), nullptr);
    (void)plain;
}

TEST(CameraRays, CentreRayLooksForwardAndScreenPointsRoundTrip) {
    // The size is process-wide state that the screen conversions depend on, so it is set before
    // any ray is cast.
    Screen::setSize(1280, 720);
    World world;
    Camera* cam = addCamera(world, "Cam", true, Vector3(1, 2, 3));
    cam->transform().setRotation(math::euler(20, 35, 0));
    Ray centre = cam->screenPointToRay(Vector3(1280 / 2, 720 / 2, 0));
    EXPECT_NEAR(glm::dot(centre.direction, cam->transform().forward()), 1.0f, 1e-5f);
    // Rays start on the near plane, in front of the camera.
    EXPECT_NEAR(glm::dot(centre.origin - cam->transform().position(), cam->transform().forward()),
                cam->nearClipPlane(), 1e-4f);

    // The last point lies only half a unit ahead. It must still be beyond the near plane, since
    // the ray starts there and has to point towards it.
    const Vector3 points[] = {{0, 0, 5}, {1, -1, 10}, {-3, 2, 7}, {0.5f, 0.5f, 0.5f}};
    for (const Vector3& local : points) {
        Vector3 world3 = cam->transform().transformPoint(local);
        // The z of a screen point is the distance along the camera's forward axis. That is what
        // lets screenToWorldPoint undo the projection, since x and y alone would only fix a ray.
        Vector3 s = cam->worldToScreenPoint(world3);
        EXPECT_NEAR(s.z, local.z, 1e-3f);
        Vector3 back = cam->screenToWorldPoint(s);
        EXPECT_NEAR(glm::length(back - world3), 0.0f, 1e-3f) << local.x << "," << local.y << "," << local.z;
        Ray r = cam->screenPointToRay(s);
        Vector3 toPoint = math::normalized(world3 - r.origin);
        EXPECT_GT(glm::dot(toPoint, r.direction), 0.99999f);
    }
    // +x in the camera's frame is to the right of the picture, +y up.
    Vector3 right = cam->worldToScreenPoint(cam->transform().transformPoint(Vector3(1, 0, 5)));
    Vector3 up = cam->worldToScreenPoint(cam->transform().transformPoint(Vector3(0, 1, 5)));
    EXPECT_GT(right.x, 640);
    EXPECT_GT(up.y, 360);
}

TEST(CameraRays, ViewportRectMapsTheRayIntoThatPartOfTheScreen) {
    Screen::setSize(800, 600);
    World world;
    Camera* cam = addCamera(world, "Cam", true);
    cam->setRect(Vector4(0.5f, 0.0f, 0.5f, 1.0f));  // right half
    EXPECT_EQ(cam->pixelWidth(), 400);
    // The right half covers x from 400 to 800, so (600, 300) is its centre and the ray must run
    // straight ahead. Were the rectangle ignored, the ray would bend to the right.
    Ray r = cam->screenPointToRay(Vector3(600, 300, 0));
    EXPECT_NEAR(glm::dot(r.direction, Vector3(0, 0, 1)), 1.0f, 1e-5f);
    Screen::setSize(1280, 720);
}

TEST(QualitySettings, ValuesSnapToWhatTheRendererSupports) {
    // This is a reference to the one shared settings object, which is why the test ends by
    // assigning a default-constructed value to it.
    QualitySettings& q = QualitySettings::current();
    struct Case {
        int in, textureLimit, aa, weights, cascades, vsync;
    };
    // Each row gives one input and the value every setter makes of it. Unsupported values fall to
    // the next lower supported one and the ends are clamped: 3 gives texture limit 2,
    // anti-aliasing 2, blend weights 2, cascades 2 and vsync 1.
    const Case cases[] = {
        {-1, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 1}, {2, 2, 2, 2, 2, 1},
        {3, 2, 2, 2, 2, 1},  {4, 2, 4, 4, 4, 1}, {8, 2, 8, 4, 4, 1}, {100, 2, 8, 4, 4, 1},
    };
    for (const Case& c : cases) {
        q.setMasterTextureLimit(c.in);
        q.setAntiAliasing(c.in);
        q.setBlendWeights(c.in);
        q.setShadowCascades(c.in);
        q.setVSyncCount(c.in);
        EXPECT_EQ(q.masterTextureLimit(), c.textureLimit) << c.in;
        EXPECT_EQ(q.antiAliasing(), c.aa) << c.in;
        EXPECT_EQ(q.blendWeights(), c.weights) << c.in;
        EXPECT_EQ(q.shadowCascades(), c.cascades) << c.in;
        EXPECT_EQ(q.vSyncCount(), c.vsync) << c.in;
    }
    q.setDeviceMaxAnisotropy(16);
    q.setAnisotropicFiltering(AnisotropicFiltering::Disable);
    // Disable yields 1 whatever the texture asks for, Enable passes the request of 4 through, and
    // ForceEnable lifts a request of 1 to 9, which the device maximum of 16 allows.
    EXPECT_EQ(q.anisotropyFor(4), 1.0f);
    q.setAnisotropicFiltering(AnisotropicFiltering::Enable);
    EXPECT_EQ(q.anisotropyFor(4), 4.0f);
    q.setAnisotropicFiltering(AnisotropicFiltering::ForceEnable);
    EXPECT_EQ(q.anisotropyFor(1), 9.0f);
    // Back to the defaults other tests expect.
    q = QualitySettings();
}

TEST(WindowedArgs, FlagsAreTakenOutAndBadValuesReported) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string error;  // part of the message
    };
    // The first row ends in --level without a value and still succeeds, because flags the parser
    // does not know are not its business. The rest fail on a missing, too small, partly numeric or
    // negative value, or on a screenshot without a frame count.
    const Case cases[] = {
        {{"--gles", "--screenshot", "a.png", "--frames", "5", "--level"}, true, ""},
        {{"--frames"}, false, "--frames needs a value"},
        {{"--frames", "0"}, false, "at least 1"},
        {{"--frames", "12x"}, false, "'12x'"},
        {{"--width", "-4"}, false, "--width"},
        {{"--screenshot", "shot.png"}, false, "--screenshot needs --frames"},
    };
    for (const Case& c : cases) {
        WindowedRunOptions o;
        std::vector<std::string> rest;
        std::string error;
        EXPECT_EQ(parseWindowedArgs(c.args, o, rest, error), c.ok) << c.args[0];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    WindowedRunOptions o;
    std::vector<std::string> rest;
    std::string error;
    ASSERT_TRUE(parseWindowedArgs({"--gles", "--screenshot", "a.png", "--frames", "5", "--level", "x", "--fullscreen"},
                                  o, rest, error));
    EXPECT_EQ(o.window.api, GraphicsApi::OpenGLES30);
    EXPECT_EQ(o.screenshotPath, "a.png");
    EXPECT_EQ(o.frames, 5);
    EXPECT_TRUE(o.window.fullscreen);
    // Unknown arguments come back in their original order, with the known flags and their values
    // removed from around them.
    EXPECT_EQ(rest, (std::vector<std::string>{"--level", "x"}));
}

// The solids surround the origin, so the centroid of a face also gives the direction to the
// outside. A face counts as wrong when its cross product does not point to the same side as its
// centroid.
TEST(Primitives, EveryTriangleWindsClockwiseSeenFromOutside) {
    for (auto type : {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder}) {
        auto mesh = createPrimitive(type);
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        ASSERT_FALSE(t.empty());
        int wrong = 0, faces = 0;
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
            Vector3 outward = glm::cross(c - a, b - a);  // clockwise in a left-handed frame
            // A triangle with almost no area has no usable direction, so it is skipped rather than
            // judged.
            if (glm::length(outward) < 1e-7f) continue;  // pole slivers
            ++faces;
            if (glm::dot(outward, (a + b + c) / 3.0f) <= 0.0f) ++wrong;
        }
        // Guards the check itself: if nearly every triangle were skipped as a sliver, zero wrong
        // faces would prove nothing.
        EXPECT_GT(faces, 10);
        EXPECT_EQ(wrong, 0) << mesh->name();
    }
    // Sizes: unit box, sphere of radius 0.5, capsule and cylinder 2 high.
    EXPECT_NEAR(createBox()->bounds().extents.x, 0.5f, 1e-6f);
    EXPECT_NEAR(createSphere()->bounds().extents.y, 0.5f, 1e-6f);
    EXPECT_NEAR(createCapsule()->bounds().extents.y, 1.0f, 1e-6f);
    EXPECT_NEAR(createCylinder()->bounds().extents.y, 1.0f, 1e-6f);
    auto plane = createPlane();
    EXPECT_NEAR(plane->bounds().extents.x, 5.0f, 1e-6f);
    // The plane is flat and passes through the origin, so the centroid test cannot work for it;
    // its faces are compared with +y instead.
    for (size_t i = 0; i + 2 < plane->triangles().size(); i += 3) {
        const auto& v = plane->vertices();
        const auto& t = plane->triangles();
        EXPECT_GT(glm::cross(v[t[i + 2]] - v[t[i]], v[t[i + 1]] - v[t[i]]).y, 0.0f);
    }
}

TEST(MaterialFiles, ParseAndNameTheFaultyPlace) {
    std::string error;
    auto m = parseMaterial(R"({"shader": "Standard", "floats": {"_Glossiness": 0.1},
        "colors": {"_Color": [1, 0, 0]}, "textures": {"_MainTex": "generated/checker"}, "keywords": ["_EMISSION"]})",
                           "materials/red.json", error);
    ASSERT_TRUE(m) << error;
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.1f);
    // The file lists only three components, and alpha is filled in as 1.
    EXPECT_EQ(m->color(), Color(1, 0, 0, 1));
    EXPECT_TRUE(m->mainTexture());
    EXPECT_TRUE(m->isKeywordEnabled("_EMISSION"));

    struct Case {
        const char* text;
        const char* expected;
    };
    // Each text is refused for one reason, and the message must name both the file and the place
    // inside it. An unknown field such as 'colour' is an error too, so a misspelt key is not
    // silently dropped.
    const Case cases[] = {
        {"[1]", "materials/bad.json: not a JSON object"},
        {R"({"floats": {}})", "'shader'"},
        {R"({"shader": "Nope"})", "unknown shader 'Nope'"},
        {R"({"shader": "Standard", "floats": {"_Glossiness": "high"}})", "'floats'._Glossiness: expected a number"},
        {R"({"shader": "Standard", "colors": {"_Color": [1]}})", "'colors'._Color: expected a colour"},
        {R"({"shader": "Standard", "textures": {"_MainTex": "textures/missing.png"}})", "'textures'._MainTex"},
        {R"({"shader": "Standard", "colour": {}})", "'colour': unknown field"},
    };
    for (const Case& c : cases) {
        std::string e;
        EXPECT_FALSE(parseMaterial(c.text, "materials/bad.json", e)) << c.text;
        EXPECT_NE(e.find(c.expected), std::string::npos) << e;
        EXPECT_NE(e.find("materials/bad.json"), std::string::npos) << e;
    }
}

TEST(RenderAssets, BuiltinsAreFoundByName) {
    EXPECT_TRUE(Assets::load<Shader>("ImageEffects/Blood"));
    EXPECT_TRUE(Assets::load<Shader>("Toon/Basic Outline"));
    EXPECT_TRUE(Assets::load<Mesh>("Capsule"));
    EXPECT_TRUE(Assets::load<Texture2D>("generated/blood"));
    EXPECT_TRUE(Assets::load<Material>("Default-Particle"));
    std::string error;
    // A name that is not found gives an empty result, and the message repeats the name that was
    // asked for.
    EXPECT_FALSE(Assets::load<Mesh>("Teapot", &error));
    EXPECT_NE(error.find("Teapot"), std::string::npos);
}

// Calling material() gives the renderer a private copy, which later calls return again, while
// sharedMaterial() hands out the object that both renderers were given. Code that wants to change
// one object only must therefore use material().
TEST(Materials, RendererMaterialIsItsOwnCopySharedMaterialIsShared) {
    World world;
    auto shared = std::make_shared<Material>(Shader::find("Standard"), "zmat");
    shared->setColor(Color(1, 1, 1, 1));
    GameObject* a = world.createGameObject("A");
    GameObject* b = world.createGameObject("B");
    auto* ra = a->addComponent<MeshRenderer>();
    auto* rb = b->addComponent<MeshRenderer>();
    ra->setSharedMaterial(shared);
    rb->setSharedMaterial(shared);
    ra->material()->setColor(Color(1, 0, 0, 1));  // only A turns red
    EXPECT_EQ(ra->material()->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(ra->material(), ra->material());  // one copy, not a new one per call
    EXPECT_EQ(rb->sharedMaterial()->color(), Color(1, 1, 1, 1));
    rb->sharedMaterial()->setFloat("_Glossiness", 0.9f);  // changes the shared one
    EXPECT_FLOAT_EQ(shared->getFloat("_Glossiness"), 0.9f);
    EXPECT_EQ(shared->name(), "zmat");
    // Properties the shader does not declare are kept and read back; unknown ones read as 0.
    shared->setFloat("_panning", 2.0f);
    EXPECT_FLOAT_EQ(shared->getFloat("_panning"), 2.0f);
    EXPECT_FLOAT_EQ(shared->getFloat("_Nothing"), 0.0f);
    // A fresh material reads the default declared by the shader; the 0.9 written above belongs to
    // the shared material and does not reach it.
    EXPECT_FLOAT_EQ(Material(Shader::find("Standard")).getFloat("_Glossiness"), 0.3f);  // shader default
}

TEST(Textures, PixelBlocksReadWriteAndCopiesAreIndependent) {
    auto grey = std::make_shared<Texture2D>(64, 64, true);
    grey->setPixels(0, 0, 64, 64, std::vector<Color>(64 * 64, Color(0.5f, 0.5f, 0.5f, 1)));
    auto decal = grey->copy();
    std::vector<Color> stamp(32 * 32, Color(1, 0, 0, 1));
    // The block would cover 48 to 79 on both axes, so only the 16 by 16 pixels from 48 to 63 land
    // in the texture.
    decal->setPixels(48, 48, 32, 32, stamp);  // runs off the edge: only the inside is written
    decal->apply();
    EXPECT_EQ(decal->getPixel(50, 50), Color(1, 0, 0, 1));
    EXPECT_EQ(decal->getPixel(63, 63), Color(1, 0, 0, 1));
    EXPECT_NEAR(decal->getPixel(40, 40).r, 0.5f, 0.01f);
    // The copy has its own pixels: the place painted red in the decal is still grey in the source.
    EXPECT_NEAR(grey->getPixel(50, 50).r, 0.5f, 0.01f);
    // Reads 60 to 67 on both axes. The block keeps its full 64 entries: the first is texel (60,
    // 60), inside the texture, and the last would be (67, 67), outside it, so it comes back clear.
    auto block = decal->getPixels(60, 60, 8, 8);
    ASSERT_EQ(block.size(), 64u);
    EXPECT_EQ(block[0], Color(1, 0, 0, 1));
    EXPECT_EQ(block[63], Color::clear());  // outside the texture
    // 64, 32, 16, 8, 4, 2 and 1 make seven levels.
    EXPECT_EQ(decal->mipCount(), 7);
}

TEST(SkinnedMesh, BakedPoseFollowsTheBones) {
    World world;
    GameObject* limb = world.createGameObject("Limb");
    GameObject* root = world.createGameObject("Root", &limb->transform());
    // The root sits one unit below the limb's origin and the middle bone one unit above the root,
    // which puts the middle joint exactly at the limb's origin.
    root->transform().setLocalPosition(Vector3(0, -1, 0));
    GameObject* mid = world.createGameObject("Mid", &root->transform());
    mid->transform().setLocalPosition(Vector3(0, 1, 0));
    auto* skin = limb->addComponent<SkinnedMeshRenderer>();
    skin->setSharedMesh(createLimbMesh());
    skin->setBones({&root->transform(), &mid->transform()});
    Mesh rest;
    skin->bakeMesh(rest);
    const auto& bind = skin->sharedMesh()->vertices();
    // With the bones in this starting pose, skinning must give back the shared mesh unchanged.
    // This is fatal because the bent pose below is judged against the same vertices.
    for (size_t i = 0; i < bind.size(); ++i) ASSERT_NEAR(glm::length(rest.vertices()[i] - bind[i]), 0.0f, 1e-5f);

    // Turning the middle bone a quarter turn about z lays the top flat; the bottom stays.
    mid->transform().setLocalRotation(math::euler(0, 0, 90));
    Mesh bent;
    skin->bakeMesh(bent);
    for (size_t i = 0; i < bind.size(); ++i) {
        if (bind[i].y < -0.5f) {
            EXPECT_NEAR(glm::length(bent.vertices()[i] - bind[i]), 0.0f, 1e-5f);
        }
        // A quarter turn about the joint takes (0, 1) to (-1, 0). A vertex that starts a little to
        // the side ends up that much above or below zero, and the tolerance of 0.26 leaves room
        // for this.
        if (bind[i].y > 0.99f) {
            EXPECT_NEAR(std::abs(bent.vertices()[i].x), 1.0f, 0.26f) << i;
            EXPECT_NEAR(bent.vertices()[i].y, 0.0f, 0.26f) << i;
        }
    }
    // A destroyed bone leaves its vertices with the renderer instead of dangling.
    world.destroyImmediate(mid);
    // Only the vertex count is checked: baking must still work and give a full mesh once a bone is
    // gone.
    Mesh orphan;
    skin->bakeMesh(orphan);
    EXPECT_EQ(orphan.vertices().size(), bind.size());
}

class ParticleCases : public ::testing::Test {
protected:
    // The system is stopped so that particles come only from explicit emit calls until a test
    // plays it. Zero start speed keeps them in place unless something else moves them, and they
    // live for one second.
    ParticleSystem* make(SimulationSpace space) {
        GameObject* go = world.createGameObject("Particles");
        auto* p = go->addComponent<ParticleSystem>();
        p->stop();
        p->setSimulationSpace(space);
        p->setStartSpeed(0.0f);
        p->setStartLifetime(1.0f);
        return p;
    }
    World world;
};

TEST_F(ParticleCases, WorldSpaceParticlesStayWhereTheyWereEmitted) {
    for (auto space : {SimulationSpace::World, SimulationSpace::Local}) {
        ParticleSystem* p = make(space);
        p->transform().setPosition(Vector3(1, 2, 3));
        p->emit(10);
        EXPECT_EQ(p->particleCount(), 10);
        p->transform().setPosition(Vector3(6, 2, 3));  // the mount moves on
        ParticleBatch b = p->batch();
        ASSERT_EQ(b.quads.size(), 10u);
        // The emitter has moved five units along x since emitting. World particles must stay at
        // the old place, while local ones are carried along to the new one.
        Vector3 expected = space == SimulationSpace::World ? Vector3(1, 2, 3) : Vector3(6, 2, 3);
        for (const auto& q : b.quads) EXPECT_NEAR(glm::length(q.position - expected), 0.0f, 1e-5f);
    }
}

TEST_F(ParticleCases, LifetimeRateCapAndDuration) {
    ParticleSystem* p = make(SimulationSpace::World);
    p->setMaxParticles(25);
    // Only 25 of the 40 fit under the cap, and the surplus is dropped.
    p->emit(40);
    EXPECT_EQ(p->particleCount(), 25);
    p->simulate(0.5f);
    EXPECT_EQ(p->particleCount(), 25);
    // The two steps add up to 1.1 seconds, just beyond the one-second lifetime.
    p->simulate(0.6f);  // past their one-second life
    EXPECT_EQ(p->particleCount(), 0);

    p->setEmissionRate(50);
    // With a ten-second life no particle dies during the steps below, so the count shows emission
    // alone: 0.2 * 50 = 10, well under the cap of 25.
    p->setStartLifetime(10.0f);
    p->play();
    for (int i = 0; i < 10; ++i) p->simulate(0.02f);  // 0.2 s at 50 per second
    EXPECT_EQ(p->particleCount(), 10);
    p->setEmissionRate(0);  // the flamethrower's "rate 0" stops new particles only
    p->simulate(0.2f);
    EXPECT_EQ(p->particleCount(), 10);
    p->stop();
    EXPECT_FALSE(p->isPlaying());
}

TEST_F(ParticleCases, GravityPullsParticlesDown) {
    ParticleSystem* p = make(SimulationSpace::World);
    p->setGravityModifier(1.0f);
    p->emit(1);
    p->simulate(0.5f);
    // Half a second of free fall covers 0.5 * 9.81 * 0.25, about 1.2 units, so one unit is a limit
    // that holds without pinning down the integration method.
    EXPECT_LT(p->batch().quads[0].position.y, -1.0f);
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

TEST(Headless, FramesRunWithoutARendererAndTheListsFollowTheObjects) {
    World world;
    rendertest::SceneParts s = rendertest::buildTestScene(world, 0.5f);
    for (int i = 0; i < 5; ++i) world.runFrame(1.0f / 60.0f);
    RenderSystem& rs = world.system<RenderSystem>();
    EXPECT_EQ(rs.renderer(), nullptr);
    EXPECT_EQ(rs.cameras().size(), 1u);
    EXPECT_EQ(rs.lights().size(), 2u);
    EXPECT_EQ(Camera::main(world), s.camera);
    // Switched-off lights leave the list the renderer lights with.
    s.lamp->getComponent<Light>()->setEnabled(false);
    EXPECT_EQ(rs.lightsFor(Vector3(0.0f)).size(), 1u);
    world.destroy(s.sun);
    // The sun is removed with destroy rather than destroyImmediate, and a frame is run before the
    // list is read again.
    world.runFrame(1.0f / 60.0f);
    EXPECT_TRUE(rs.lightsFor(Vector3(0.0f)).empty());
}

TEST(Headless, ViewKeepsTheLightsItCanSeeAndTheNearestWhenThereAreTooMany) {
    // A camera at the origin looking along +z; lamps in a row ahead of it, others behind it.
    ViewSettings view;
    std::vector<LightData> lights;
    // A row of lamps at z = 5 to 204, all in front of the camera, so only the limit on the number
    // of lights can drop any of them.
    for (int i = 0; i < 200; ++i) {
        LightData l;
        l.type = LightType::Point;
        l.range = 2.0f;
        l.position = Vector3(0, 0, 5.0f + static_cast<float>(i));
        lights.push_back(l);
    }
    LightData behind;
    behind.type = LightType::Point;
    behind.range = 2.0f;
    behind.position = Vector3(0, 0, -10);
    lights.push_back(behind);
    LightData spotAway = behind;  // just beside the camera, but its cone points backwards
    spotAway.type = LightType::Spot;
    spotAway.position = Vector3(0, 0, -1.0f);
    spotAway.direction = Vector3(0, 0, -1);
    // The range of 3 reaches from z = -1 to z = 2, in front of the camera. A test of the range
    // sphere alone would keep this light; it takes the cone direction to reject it.
    spotAway.range = 3.0f;
    lights.push_back(spotAway);
    LightData sun;
    sun.type = LightType::Directional;
    lights.push_back(sun);

    ViewLightTable table;
    selectViewLights(view, 4.0f / 3.0f, lights, table);
    ASSERT_EQ(table.lights.size(), static_cast<size_t>(kMaxViewLights));
    // The directional light was added last but must come first in the table, since global lights
    // lead it and are counted separately.
    EXPECT_EQ(table.globalCount, 1);
    EXPECT_EQ(table.lights[0].type, LightType::Directional);
    // The behind ones and the farthest of the row are left out.
    EXPECT_EQ(table.culled, 2 + (200 - (kMaxViewLights - 1)));
    for (size_t i = 1; i < table.lights.size(); ++i) {
        EXPECT_GT(table.lights[i].position.z, 0.0f);
        EXPECT_LT(table.lights[i].position.z, 5.0f + static_cast<float>(kMaxViewLights));
    }
}

TEST(Headless, TheRoomsSceneHidesTheStoreBehindItsShutDoor) {
    // The stream is checked before parsing, so a missing scene file is reported with its path
    // rather than as a parse error.
    std::ifstream in(Assets::path("scenes/rooms_test.json"));
    ASSERT_TRUE(in) << Assets::path("scenes/rooms_test.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    World world;
    ObjectSerializer::load(scene["objects"], world, nullptr, "rooms_test.json", true);
    world.runFrame(1.0f / 60.0f);
    RenderSystem& rs = world.system<RenderSystem>();
    ASSERT_EQ(rs.rooms().size(), 3u);
    Camera* camera = Camera::main(world);
    ASSERT_NE(camera, nullptr);
    // The flags run parallel to rooms(): entry i tells whether room i can be seen. The names
    // collected below therefore follow the order of that list.
    std::vector<uint8_t> seen = rs.visibleRooms(*camera);
    std::vector<std::string> names;
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i]) names.push_back(rs.rooms()[i]->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Ward", "Corridor"}));
    // Opening the door lets the view through to the store.
    for (Portal* p : world.findObjectsOfType<Portal>()) p->setOpen(true);
    // The portals are opened and the door object is switched off as well, so neither is left to
    // block the view.
    world.find("Corridor Door")->setActive(false);
    seen = rs.visibleRooms(*camera);
    // The count looks for the value 1 itself, so a visible room has to be flagged with exactly
    // that.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 3);
}

TEST(Headless, ClustersListExactlyTheLightsThatReachThem) {
    ViewSettings view;  // at the origin looking along +z, 60 degrees
    std::vector<LightData> lights;
    LightData left, right;
    left.type = right.type = LightType::Point;
    left.range = right.range = 1.0f;
    left.position = Vector3(-3, 0, 8);
    right.position = Vector3(3, 0, 8);
    lights = {left, right};
    ViewLightTable table;
    float aspect = 2.0f;
    // The selection has to run first, as it fills the table's lights; buildLightTable then sorts
    // those into clusters.
    selectViewLights(view, aspect, lights, table);
    buildLightTable(view, aspect, ShadowPlan{}, -1, table);
    ASSERT_EQ(table.lights.size(), 2u);
    // Where each lamp's centre falls on the screen and in depth, its own light and only it.
    auto clusterAt = [&](const Vector3& p) {
        // Projects a point to a 0..1 screen position and scales it to the grid. For the lamp at
        // (3, 0, 8), x is 3 / (8 * 1.155) = 0.325, which maps to 0.66 of the way across, while y
        // maps to the middle row. Depth slices are logarithmic, so they grow thicker with
        // distance.
        float tanY = std::tan(glm::radians(30.0f)), tanX = tanY * aspect;
        int cx = static_cast<int>((p.x / (p.z * tanX) * 0.5f + 0.5f) * kClusterX);
        int cy = static_cast<int>((p.y / (p.z * tanY) * 0.5f + 0.5f) * kClusterY);
        int cz = static_cast<int>(std::log(p.z / table.clusterNear) * table.clusterScale);
        // Clusters are numbered with x running fastest, then y, then depth, and the table must use
        // the same order.
        return static_cast<size_t>(cx + cy * kClusterX + cz * kClusterX * kClusterY);
    };
    for (size_t li = 0; li < 2; ++li) {
        size_t c = clusterAt(table.lights[li].position);
        // Each cluster holds two numbers: where its part of the index list starts, then how many
        // lights are in it. The count is a fatal check because the entry is read right after.
        ASSERT_EQ(table.clusters[c * 2 + 1], 1u) << li;
        EXPECT_EQ(table.indices[table.clusters[c * 2]], li);
    }
    // The middle of the screen at the same depth lies between their reaches: no lights.
    EXPECT_EQ(table.clusters[clusterAt(Vector3(0, 0, 8)) * 2 + 1], 0u);

    // A draw's own list: a crate by the left lamp gets it alone; a floor under both gets both;
    // one far from both gets none.
    int rows[kObjectLights];
    // The return value is the number of lights found, and their table positions are written to
    // rows. The crate's centre is one unit from the left lamp and about six from the right one.
    ASSERT_EQ(lightsTouching(table, {{-3, 0, 9}, {0.5f, 0.5f, 0.5f}}, rows), 1);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(lightsTouching(table, {{0, -0.5f, 8}, {10, 0.1f, 10}}, rows), 2);
    EXPECT_EQ(lightsTouching(table, {{0, 0, 30}, {1, 1, 1}}, rows), 0);
    // More lights than a draw can name: it goes to the clusters.
    for (int i = 0; i < kObjectLights; ++i) table.lights.push_back(left);
    // The table now holds kObjectLights + 2 lights and the floor is within reach of them all. The
    // result is -1 rather than a shortened list, so a caller must test for it before using rows.
    EXPECT_EQ(lightsTouching(table, {{0, -0.5f, 8}, {10, 0.1f, 10}}, rows), -1);
}

}  // namespace
}  // namespace zz
