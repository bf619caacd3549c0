// The window test: a scene rendered through the windowed loop (offscreen driver), written as
// a PNG with --screenshot and checked pixel by pixel, once on each kind of GL context.
#include "TestScene.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/Camera.h"
#include "engine/render/GlitchEffect.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialEffect.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MotionBlurEffect.h"
#include "engine/render/NightVisionEffect.h"
#include "engine/render/NoiseEffect.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/WindowedRun.h"
#include "engine/ui/ScreenOverlay.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>

namespace zz {

// Moves its object along +x every frame, so frames differ (motion blur has something to smear).
class TestSlider : public Behaviour {
    ZZ_COMPONENT(TestSlider, Behaviour)
    void update() override { transform().setPosition(transform().position() + Vector3(0.25f, 0, 0)); }
};
ZZ_DEFINE_COMPONENT(TestSlider) {}

namespace {

using namespace rendertest;

// Goes into the picture names, so the runs on the two contexts do not overwrite each other's
// files.
const char* apiName(GraphicsApi api) { return api == GraphicsApi::OpenGL33 ? "gl33" : "gles30"; }

// Each test in this fixture runs once per graphics API, and the parameter reaches the window
// through run. A test usually makes several pictures that differ in one respect and compares them,
// so each picture needs its own file name.
class WindowScene : public ::testing::TestWithParam<GraphicsApi> {
protected:
    // Runs `frames` frames of a world set up by `build` and returns the last one as read from
    // the PNG the run wrote.
    Picture run(const std::string& file, const std::function<void(World&)>& build, int frames = 3, int width = 320,
                int height = 240) {
        // The world lasts only for this call. A builder that wants something for later checks has
        // to copy out a plain value, such as a screen point, and not a pointer to an object.
        World world;
        WindowedRunOptions options;
        options.window.api = GetParam();
        options.window.width = width;
        options.window.height = height;
        options.frames = frames;
        options.screenshotPath = outputPath(file);
        // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a
        // failed run the function still goes on and tries to read the file.
        EXPECT_EQ(runWindowed(world, options, build), 0);
        Picture p;
        EXPECT_TRUE(readPng(options.screenshotPath, p)) << options.screenshotPath;
        return p;
    }
    std::string file(const std::string& stem) const { return stem + "_" + apiName(GetParam()) + ".png"; }
    // Quality settings are shared by the whole process. Resetting here also works when an ASSERT
    // ends a test early, so no later test inherits the sample count.
    void TearDown() override { QualitySettings::current().setAntiAliasing(0); }
};

// Red must be more than twice each other channel: (130, 50, 40) passes, (130, 70, 40) fails
// because 2 * 70 is 140. The floor of 60 keeps out near-black pixels, where such ratios mean
// little.
bool reddish(const glm::ivec3& c) { return c.r > 60 && c.r > 2 * c.g && c.r > 2 * c.b; }
// Adds up the change of each byte, alpha included, and returns whole thousands, dropping the rest:
// a sum of 2999 gives 2. At 320 by 240 there are 307200 bytes, so a result of 1000 is a mean
// change of a little over 3 per byte. Pictures of unequal size are compared only as far as the
// shorter one.
int difference(const Picture& a, const Picture& b) {
    int64_t sum = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return static_cast<int>(sum / 1000);
}

TEST_P(WindowScene, TestSceneShowsTheLitBoxAndTheBloodOverlayAtZeroAndOne) {
    Vector3 boxFront;
    Picture clean = run(file("test_scene"), [&](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        // The centre of the box's front face: the box is at z = 0 and reaches half a unit towards
        // the camera.
        boxFront = s.camera->worldToScreenPoint(Vector3(0, 0.5f, -0.5f));
    });
    ASSERT_EQ(clean.width, 320);
    ASSERT_EQ(clean.height, 240);
    // The box sits in the middle of the picture, a little below the centre line.
    EXPECT_NEAR(boxFront.x, 160, 2);
    EXPECT_LT(boxFront.y, 120);
    glm::ivec3 box = clean.atScreen(boxFront);
    EXPECT_TRUE(reddish(box)) << box.r << " " << box.g << " " << box.b;
    glm::ivec3 sky = clean.at(2, 2);
    // The corner shows the camera's background colour: 0.05 * 255 is about 13 for red and 0.12 *
    // 255 about 31 for blue. Other tests use the same 31 to tell that the main view is still
    // there.
    EXPECT_NEAR(sky.r, 13, 3);
    EXPECT_NEAR(sky.b, 31, 3);

    Picture bloody = run(file("test_scene_blood"), [&](World& w) { buildTestScene(w, 1.0f); });
    // Full blood covers every part of the screen, the middle included.
    for (int y = 10; y < 240; y += 55)
        for (int x = 10; x < 320; x += 75) {
            // The steps give five rows (10 to 230) and five columns (10 to 310), with (160, 120)
            // as the middle sample.
            glm::ivec3 c = bloody.at(x, y);
            EXPECT_TRUE(reddish(c)) << x << "," << y << ": " << c.r << " " << c.g << " " << c.b;
        }
    EXPECT_GT(difference(clean, bloody), 1000);

    // Part way, blood gathers at the edges first while the middle stays clear.
    Picture half = run(file("test_scene_half_blood"), [&](World& w) { buildTestScene(w, 0.6f); });
    EXPECT_TRUE(reddish(half.at(3, 3)));
    EXPECT_TRUE(reddish(half.at(316, 236)));
    glm::ivec3 middle = half.atScreen(boxFront), before = clean.atScreen(boxFront);
    // The limit is for the three channels together, so a rounding step or two in each is allowed.
    EXPECT_LE(std::abs(middle.r - before.r) + std::abs(middle.g - before.g) + std::abs(middle.b - before.b), 6);

    // At zero the blood pass leaves the picture as it was drawn.
    Picture passThrough = run(file("test_scene_no_pass"), [&](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        // Here the pass does not run at all, whereas the clean picture went through it with an
        // amount of 0. A result of 2 or less means a total change below 3000 over the whole
        // picture.
        s.camera->getComponent<MaterialEffect>()->setEnabled(false);
    });
    EXPECT_LE(difference(clean, passThrough), 2);
}

TEST_P(WindowScene, BoxShadowDarkensTheFloorBehindIt) {
    Vector3 shadowSpot;
    auto build = [&](bool shadows) {
        // The flag is captured by value because the parameter is gone by the time run calls the
        // inner lambda. The screen point is captured by reference and belongs to the test, so it
        // is still there for the checks.
        return [&, shadows](World& w) {
            SceneParts s = buildTestScene(w, 0.0f);
            s.sun->getComponent<Light>()->setShadows(shadows);
            // With the lamp off, its light cannot fill in the sun's shadow at the tested spot.
            s.lamp->getComponent<Light>()->setEnabled(false);
            // The floor point whose way to the sun passes through the box, right of it and
            // in the camera's view.
            Vector3 dir = s.sun->transform().forward();
            Vector3 inBox(0.4f, 0.9f, -0.3f);
            // Follows the sunlight from a point inside the box down to y = 0. The sun is pitched
            // 50 degrees down, so dir.y is about -0.77 and the step along it is 0.9 / 0.77, about
            // 1.17. Both builds work out the same point, since only the shadow flag differs.
            shadowSpot = s.camera->worldToScreenPoint(inBox + dir * (-inBox.y / dir.y));
        };
    };
    Picture lit = run(file("shadow_off"), build(false));
    Picture shaded = run(file("shadow_on"), build(true));
    glm::ivec3 a = lit.atScreen(shadowSpot), b = shaded.atScreen(shadowSpot);
    // The margin is on the sum of three channels, about 20 for each.
    EXPECT_GT(a.r + a.g + a.b, b.r + b.g + b.b + 60) << "lit " << a.r << " shaded " << b.r;
}

TEST_P(WindowScene, WeaponCameraDrawsItsLayerOverTheMainView) {
    Vector3 centre;
    Picture p = run(file("weapon_camera"), [&](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        // The mask has all bits but 8 set, so the main camera skips the weapon layer. Any green in
        // the picture must then come from the second camera.
        s.camera->setCullingMask(LayerMask(~(1u << 8)));
        // A green box far behind the red one, only on the weapon layer.
        GameObject* weapon = w.createGameObject("Weapon");
        weapon->setLayer(8);
        weapon->transform().setPosition(Vector3(0, 0.5f, 3));
        weapon->addComponent<MeshFilter>()->setMesh(createBox());
        auto m = std::make_shared<Material>(Shader::find("Unlit/Color"));
        m->setColor(Color(0, 1, 0, 1));
        weapon->addComponent<MeshRenderer>()->setSharedMaterial(m);
        // As a child of the main camera with no offset of its own, it looks from the same place in
        // the same direction.
        GameObject* gun = w.createGameObject("WeaponCamera", &s.camera->transform());
        auto* cam = gun->addComponent<Camera>();
        // The greater depth makes this camera draw after the main one.
        cam->setDepth(1);
        // Clears depth but keeps the colours already drawn. Without the depth clear, the red box
        // in front would hide the green one behind it.
        cam->setClearFlags(ClearFlags::Depth);
        cam->setCullingMask(LayerMask(1u << 8));
        cam->setFieldOfView(40);
        // The point must come from this camera: its field of view is 40, so the main camera may
        // place the same world point on another pixel.
        centre = cam->worldToScreenPoint(Vector3(0, 0.5f, 3));
    });
    glm::ivec3 c = p.atScreen(centre);
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.r, 30);
    // The main view is still there around it.
    EXPECT_NEAR(p.at(2, 2).b, 31, 3);
}

TEST_P(WindowScene, LightSwitchAndEmissionChangeTheBox) {
    struct Case {
        const char* name;
        bool sunOn;
        bool emission;
        // Both ends of each range are allowed. The red ranges with and without the sun do not
        // overlap (140 and up against 90 and below), so one picture cannot satisfy both cases.
        int minGreen, maxGreen, minRed, maxRed;
    };
    const Case cases[] = {
        {"sun_on", true, false, 0, 60, 140, 255},
        {"sun_off", false, false, 0, 30, 0, 90},
        {"emission", false, true, 200, 255, 0, 90},
    };
    for (const Case& c : cases) {
        Vector3 at;
        Picture p = run(file(std::string("light_") + c.name), [&](World& w) {
            SceneParts s = buildTestScene(w, 0.0f);
            s.sun->getComponent<Light>()->setEnabled(c.sunOn);
            // The lamp is out in all three cases, which leaves the sun as the only light being
            // switched. In the emission case both are off, so the green has to come from the
            // material itself.
            s.lamp->setActive(false);
            auto* r = s.box->getComponent<MeshRenderer>();
            if (c.emission) {
                r->material()->enableKeyword("_EMISSION");
                r->material()->setColor("_EmissionColor", Color(0, 1, 0, 1));
            }
            at = s.camera->worldToScreenPoint(Vector3(0, 0.5f, -0.5f));
        });
        glm::ivec3 px = p.atScreen(at);
        EXPECT_GE(px.g, c.minGreen) << c.name;
        EXPECT_LE(px.g, c.maxGreen) << c.name;
        EXPECT_GE(px.r, c.minRed) << c.name;
        EXPECT_LE(px.r, c.maxRed) << c.name;
    }
}

TEST_P(WindowScene, SkinnedLimbIsDrawnBentByItsBones) {
    Vector3 bentTip, straightTip;
    Picture p = run(file("skinned_limb"), [&](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        Mesh baked;
        // Baking gives the vertices as the bones bend them, in the limb's own space and in the
        // same order as the shared mesh. That lets the bind pose pick the vertices and the baked
        // mesh say where they went.
        s.limb->getComponent<SkinnedMeshRenderer>()->bakeMesh(baked);
        // The highest point of the bind pose, after bending, in world space.
        const auto& bind = s.limb->getComponent<SkinnedMeshRenderer>()->sharedMesh()->vertices();
        Vector3 sum(0.0f);
        int n = 0;
        for (size_t i = 0; i < bind.size(); ++i)
            if (bind[i].y > 0.99f) {
                sum += baked.vertices()[i];
                ++n;
            }
        // The mean of the top vertices is the centre of the limb's end, and scaling by 0.8 pulls
        // it towards the bend at the limb's origin, so the sample falls inside the limb and not on
        // its rim. In numbers, the top (0, 1, 0) turned 70 degrees goes to about (-0.94, 0.34, 0),
        // then to (-0.75, 0.27, 0).
        Vector3 tip = s.limb->transform().transformPoint(sum / float(n) * 0.8f);
        bentTip = s.camera->worldToScreenPoint(tip);
        // Where the upper half would be if the bones had no effect. The limb's colour must not be
        // found there.
        straightTip = s.camera->worldToScreenPoint(s.limb->transform().transformPoint(Vector3(0, 0.9f, 0)));
    });
    glm::ivec3 bent = p.atScreen(bentTip), straight = p.atScreen(straightTip);
    // Fits the limb's pale violet: red and blue bright, green below blue. A neutral grey fails
    // because its green equals its blue.
    auto limbColour = [](glm::ivec3 c) { return c.r > 80 && c.b > 80 && c.g < c.b; };
    EXPECT_TRUE(limbColour(bent)) << bent.r << " " << bent.g << " " << bent.b;
    EXPECT_FALSE(limbColour(straight)) << straight.r << " " << straight.g << " " << straight.b;
}

TEST_P(WindowScene, BloodBurstIsDrawnWhereItWasEmitted) {
    Vector3 at;
    auto build = [&](bool burst) {
        return [&, burst](World& w) {
            SceneParts s = buildTestScene(w, 0.0f);
            // Removes the particles already emitted and leaves the rest of the scene as it was, so
            // the burst is the one difference between the two pictures.
            if (!burst) s.blood->getComponent<ParticleSystem>()->clear();
            at = s.camera->worldToScreenPoint(s.blood->transform().position());
        };
    };
    Picture with = run(file("burst_on"), build(true));
    Picture without = run(file("burst_off"), build(false));
    glm::ivec3 a = with.atScreen(at), b = without.atScreen(at);
    EXPECT_TRUE(reddish(a)) << a.r << " " << a.g << " " << a.b;
    // Being red is not enough, as something red could lie behind the spot; the pixel must also
    // change when the burst is gone.
    EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 40);
}

TEST_P(WindowScene, AntiAliasingBlendsTheEdgesOfABox) {
    auto edgeColours = [&](int samples) {
        // Has to be set before the run, which takes it from the shared settings and not from its
        // options.
        QualitySettings::current().setAntiAliasing(samples);
        Picture p = run(file("aa" + std::to_string(samples)), [](World& w) {
            GameObject* cam = w.createGameObject("Camera");
            auto* c = cam->addComponent<Camera>();
            c->setClearFlags(ClearFlags::SolidColor);
            c->setBackgroundColor(Color::black());
            GameObject* box = w.createGameObject("Box");
            box->transform().setPosition(Vector3(0, 0, 4));
            // The tilt gives slanted edges that cut through pixels. Upright edges could fall
            // between pixels and leave nothing to blend.
            box->transform().setRotation(math::euler(0, 0, 20));
            box->addComponent<MeshFilter>()->setMesh(createBox());
            auto m = std::make_shared<Material>(Shader::find("Unlit/Color"));
            box->addComponent<MeshRenderer>()->setSharedMaterial(m);
        }, 1, 160, 120);
        int between = 0;
        // Steps pixel by pixel and looks at red alone. The box is unlit on a black ground, so
        // without blending a pixel is either one or the other, and a value from 11 to 244 can only
        // be a mix at an edge.
        for (size_t i = 0; i < p.rgba.size(); i += 4)
            if (p.rgba[i] > 10 && p.rgba[i] < 245) ++between;
        return between;
    };
    EXPECT_EQ(edgeColours(0), 0);
    EXPECT_GT(edgeColours(4), 50);
}

TEST_P(WindowScene, StandardEffectsChangeThePictureOnlyWhileEnabled) {
    using Add = std::function<Behaviour*(GameObject&)>;
    // Each function adds its effect and returns it as a plain Behaviour, so the last part of the
    // test can switch off effects of different types in one loop.
    const std::pair<const char*, Add> effects[] = {
        {"blur", [](GameObject& g) -> Behaviour* { return g.addComponent<BlurEffect>(); }},
        {"noise", [](GameObject& g) -> Behaviour* { return g.addComponent<NoiseEffect>(); }},
        {"glitch", [](GameObject& g) -> Behaviour* {
             auto* e = g.addComponent<GlitchEffect>();
             e->setIntensity(1.0f);
             return e;
         }},
        {"nightvision", [](GameObject& g) -> Behaviour* { return g.addComponent<NightVisionEffect>(); }},
        {"motionblur", [](GameObject& g) -> Behaviour* { return g.addComponent<MotionBlurEffect>(); }},
    };
    auto scene = [](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        s.box->addComponent<TestSlider>();
        s.blood->setActive(false);
        return s;
    };
    // The reference and the effect runs use the same size and the same four frames. The sliding
    // box is then in the same place in each, and the effect alone accounts for a difference.
    Picture reference = run(file("fx_none"), [&](World& w) { scene(w); }, 4, 160, 120);
    for (const auto& [name, add] : effects) {
        // The init capture copies the function into an ordinary variable, because before C++20 a
        // lambda may not capture a structured binding directly.
        Picture on = run(file(std::string("fx_") + name), [&, add = add](World& w) { add(scene(w).camera->gameObject()); },
                         4, 160, 120);
        // More than 20 means a total change of at least 21000 over the 76800 bytes of a 160 by 120
        // picture.
        EXPECT_GT(difference(reference, on), 20) << name;
    }
    // All of them on the camera but switched off: the picture is the plain one.
    Picture off = run(file("fx_all_off"), [&](World& w) {
        GameObject& camera = scene(w).camera->gameObject();
        for (const auto& [name, add] : effects) add(camera)->setEnabled(false);
    }, 4, 160, 120);
    EXPECT_LE(difference(reference, off), 1);
}

TEST_P(WindowScene, EveryQualitySettingChangesWhatIsDrawn) {
    struct Case {
        const char* name;
        // The flag picks the end of the setting's scale: true for the better picture, false for
        // the cheaper one.
        std::function<void(QualitySettings&, bool)> set;
    };
    const Case cases[] = {
        {"texture_limit", [](QualitySettings& q, bool high) { q.setMasterTextureLimit(high ? 0 : 2); }},
        {"blend_weights", [](QualitySettings& q, bool high) { q.setBlendWeights(high ? 4 : 1); }},
        {"cascades", [](QualitySettings& q, bool high) { q.setShadowCascades(high ? 4 : 0); }},
        {"anisotropy",
         [](QualitySettings& q, bool high) {
             q.setAnisotropicFiltering(high ? AnisotropicFiltering::ForceEnable : AnisotropicFiltering::Disable);
         }},
    };
    auto build = [](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        // Look down the floor from low so distant texels are squeezed.
        s.camera->transform().setRotation(math::euler(14, 0, 0));
        s.camera->transform().setPosition(Vector3(0, 0.8f, -6));
    };
    // Everything low once; then each setting raised on its own must change the picture.
    for (const Case& c : cases) c.set(QualitySettings::current(), false);
    Picture low = run(file("quality_low"), build);
    for (const Case& c : cases) {
        // The previous round left its own setting high, so all are lowered again first. Otherwise
        // the changes would pile up and a setting without effect could pass on the strength of an
        // earlier one.
        for (const Case& other : cases) other.set(QualitySettings::current(), false);
        c.set(QualitySettings::current(), true);
        Picture high = run(file(std::string("quality_") + c.name + "_high"), build);
        // Summed here in full because difference() returns whole thousands: a change of 2001 would
        // come back as 2 and could not be told from 2000.
        int64_t changed = 0;
        for (size_t i = 0; i < low.rgba.size(); ++i) changed += std::abs(int(low.rgba[i]) - int(high.rgba[i]));
        EXPECT_GT(changed, 2000) << c.name;
    }
    // Puts all the settings back to their defaults; TearDown resets only the anti-aliasing.
    QualitySettings::current() = QualitySettings();
}

TEST_P(WindowScene, UiOverlayPictureIsDrawnOverTheRenderedView) {
    Picture p = run(file("ui_overlay"), [](World& w) {
        SceneParts s = buildTestScene(w, 0.0f);
        w.system<UiSystem>();
        auto* overlay = w.createGameObject("Hurt")->addComponent<ScreenOverlay>();
        overlay->setTexture(Texture2D::white());
        overlay->setColor(Color(1, 1, 0, 1));
        overlay->setPixelInset(Vector4(0, 0, 100, 50));
    });
    // The middle of the 100 by 50 overlay in the top-left corner. White tinted with (1, 1, 0) must
    // arrive as exact yellow, untouched by light or fog. The next sample is on the same row but 50
    // pixels past the overlay's right edge.
    EXPECT_EQ(p.at(50, 25), glm::ivec3(255, 255, 0));
    EXPECT_NE(p.at(150, 25), glm::ivec3(255, 255, 0));
    EXPECT_NEAR(p.at(150, 10).b, 31, 3);  // the 3D view around it is still there
}

// Two boxes in one place, the same mesh under two materials of one shader: where their faces
// meet exactly, the one drawn last keeps the pixel. Which that is must not hang on where the
// heap happened to put the materials (it puts them elsewhere as soon as anything before them
// allocates differently), so the picture is the same whichever of them lies lower in memory.
TEST_P(WindowScene, CoincidentFacesDrawTheSameWhereverTheirMaterialsLie) {
    struct Layout {
        const char* name;
        int redSlot, greenSlot;  // red is made first in both
    };
    const Layout layouts[] = {{"made first lies lower", 0, 1}, {"made first lies higher", 1, 0}};
    std::vector<Picture> pictures;
    Vector3 centre;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Raw storage for two materials in one array, so slot 0 is sure to have the lower address.
        // It is declared before the pointers to the materials and so outlives them.
        alignas(Material) std::byte slots[2][sizeof(Material)];
        auto madeAt = [&](int slot, const Color& c) {
            auto* m = new (slots[slot]) Material(Shader::find("Unlit/Color"));
            m->setColor(c);
            // The material was built in place on the stack, so the deleter may only run its
            // destructor. The default delete would try to free memory that never came from the
            // heap.
            return std::shared_ptr<Material>(m, [](Material* p) { p->~Material(); });
        };
        std::shared_ptr<Material> red = madeAt(layout.redSlot, Color(1, 0, 0, 1));
        std::shared_ptr<Material> green = madeAt(layout.greenSlot, Color(0, 1, 0, 1));
        pictures.push_back(run(file(std::string("coincident_") + (layout.redSlot == 0 ? "low" : "high")), [&](World& w) {
            SceneParts s = buildTestScene(w, 0.0f);
            auto box = createBox();
            // Red is added before green in both layouts, with the same mesh and position, which
            // leaves the addresses of the materials as the only thing that changes.
            for (const auto& m : {red, green}) {
                GameObject* o = w.createGameObject("Coincident");
                o->transform().setPosition(Vector3(0, 1.2f, -3));
                o->addComponent<MeshFilter>()->setMesh(box);
                o->addComponent<MeshRenderer>()->setSharedMaterial(m);
            }
            centre = s.camera->worldToScreenPoint(Vector3(0, 1.2f, -3.5f));
        }));
        const glm::ivec3 c = pictures.back().atScreen(centre);
        // Either colour will do, since the test does not say which box wins. It does rule out a
        // mix or a point that misses both boxes.
        EXPECT_TRUE(c == glm::ivec3(255, 0, 0) || c == glm::ivec3(0, 255, 0)) << c.r << " " << c.g << " " << c.b;
    }
    ASSERT_EQ(pictures.size(), 2u);
    // Must hold before the loop, which uses one index for both pictures.
    ASSERT_EQ(pictures[0].rgba.size(), pictures[1].rgba.size());
    size_t differing = 0;
    // Compares the four bytes of a pixel together, so a pixel counts once however many of its
    // channels differ.
    for (size_t i = 0; i < pictures[0].rgba.size(); i += 4)
        differing += !std::equal(&pictures[0].rgba[i], &pictures[0].rgba[i] + 4, &pictures[1].rgba[i]);
    EXPECT_EQ(differing, 0u) << "pixels that differ between the two layouts";
}

// The last argument names the two runs. gtest accepts only letters, digits and underscores in
// these names, and they must differ from each other.
INSTANTIATE_TEST_SUITE_P(BothContexts, WindowScene, ::testing::Values(GraphicsApi::OpenGL33, GraphicsApi::OpenGLES30),
                         [](const auto& info) { return info.param == GraphicsApi::OpenGL33 ? "GL33" : "GLES30"; });

}  // namespace
}  // namespace zz
