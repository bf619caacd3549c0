// Window tests of the dark-building renderer: spot and point shadows, many lights, soft spot
// edges and cookies, run-time emission, frustum and room culling and instancing, on both
// kinds of GL context. Every picture is written to <build>/screenshots/.
#include "TestScene.h"

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Portal.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Room.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/WindowedRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

namespace zz {
namespace {

using namespace rendertest;

class WindowLighting : public ::testing::TestWithParam<GraphicsApi> {
protected:
    Picture run(const std::string& stem, const std::function<void(World&)>& build, int frames = 2) {
        World world;
        WindowedRunOptions options;
        options.window.api = GetParam();
        options.window.width = 320;
        options.window.height = 240;
        options.frames = frames;
        options.screenshotPath = outputPath(stem + (GetParam() == GraphicsApi::OpenGL33 ? "_gl33.png" : "_gles30.png"));
        EXPECT_EQ(runWindowed(world, options, build), 0);
        stats = Graphics::frameStats();
        Picture p;
        EXPECT_TRUE(readPng(options.screenshotPath, p)) << options.screenshotPath;
        return p;
    }
    FrameStats stats;
};

int brightness(const glm::ivec3& c) { return c.r + c.g + c.b; }

std::shared_ptr<Material> lit(const Color& c) {
    auto m = std::make_shared<Material>(Shader::find("Standard"));
    m->setColor(c);
    m->setFloat("_Glossiness", 0.0f);
    return m;
}

GameObject* solid(World& w, const char* name, std::shared_ptr<Mesh> mesh, const Vector3& at,
                  std::shared_ptr<Material> material) {
    GameObject* go = w.createGameObject(name);
    go->transform().setPosition(at);
    go->addComponent<MeshFilter>()->setMesh(std::move(mesh));
    go->addComponent<MeshRenderer>()->setSharedMaterial(std::move(material));
    return go;
}

// A dark night scene: almost no ambient light, a grey floor, a camera looking straight down.
Camera* darkStage(World& w, const Vector3& cameraAt, float floorSize = 30.0f) {
    auto* settings = w.createGameObject("RenderSettings")->addComponent<RenderSettings>();
    settings->setAmbientLight(Color(0.02f, 0.02f, 0.02f, 1));
    solid(w, "Floor", createPlane(floorSize, 4), Vector3(0.0f), lit(Color(0.8f, 0.8f, 0.8f, 1)));
    GameObject* cam = w.createGameObject("Main Camera");
    cam->transform().setPosition(cameraAt);
    cam->transform().setRotation(math::euler(90, 0, 0));
    auto* camera = cam->addComponent<Camera>();
    camera->setMainCamera(true);
    camera->setClearFlags(ClearFlags::SolidColor);
    camera->setBackgroundColor(Color::black());
    return camera;
}

Light* addLight(World& w, LightType type, const Vector3& at, const Vector3& euler, float range) {
    GameObject* go = w.createGameObject("Light");
    go->transform().setPosition(at);
    go->transform().setRotation(math::euler(euler.x, euler.y, euler.z));
    auto* l = go->addComponent<Light>();
    l->setLightType(type);
    l->setRange(range);
    l->setIntensity(1.5f);
    return l;
}

TEST_P(WindowLighting, FlashlightBehindAWallLeavesTheFarSideDark) {
    Vector3 nearSpot, farSpot;
    auto build = [&](bool shadows) {
        return [&, shadows](World& w) {
            Camera* camera = darkStage(w, Vector3(0, 11, 4));
            // A wall across the beam at z = 3; the light's cone would reach the floor behind it.
            solid(w, "Wall", createBox(Vector3(8, 3, 0.2f)), Vector3(0, 1.5f, 3), lit(Color(0.6f, 0.6f, 0.6f, 1)));
            Light* flashlight = addLight(w, LightType::Spot, Vector3(0, 1.5f, 0), Vector3(15, 0, 0), 15.0f);
            flashlight->setSpotAngle(70.0f);
            flashlight->setIntensity(3.0f);
            flashlight->setShadows(shadows);
            // A second camera over the first (as the weapon camera is): the spot's map drawn
            // for the first one serves it too.
            auto* overlay = w.createGameObject("WeaponCamera", &camera->transform())->addComponent<Camera>();
            overlay->setDepth(1);
            overlay->setClearFlags(ClearFlags::Depth);
            nearSpot = camera->worldToScreenPoint(Vector3(0, 0, 2.0f));
            farSpot = camera->worldToScreenPoint(Vector3(0, 0, 6.0f));
        };
    };
    Picture open = run("flashlight_wall_no_shadow", build(false));
    Picture walled = run("flashlight_wall_shadow", build(true));
    EXPECT_EQ(stats.cameras, 2);
    EXPECT_EQ(stats.shadowedLights, 2);  // once per camera
    EXPECT_EQ(stats.shadowMaps, 1);
    // Before the wall the beam lights the floor either way; behind it only without shadows.
    EXPECT_GT(brightness(open.atScreen(nearSpot)), 150);
    EXPECT_GT(brightness(walled.atScreen(nearSpot)), 150);
    EXPECT_GT(brightness(open.atScreen(farSpot)), 120);
    EXPECT_LT(brightness(walled.atScreen(farSpot)), 30);
}

TEST_P(WindowLighting, PointLightThrowsShadowsOnEverySide) {
    // Two pillars beside a lamp, one along +x and one along -z: each casts a shadow through a
    // different face of the lamp's cube; the floor on the open -x side stays lit.
    Vector3 shadowX, shadowZ, openSide;
    auto build = [&](bool shadows) {
        return [&, shadows](World& w) {
            Camera* camera = darkStage(w, Vector3(0, 12, 0));
            auto grey = lit(Color(0.5f, 0.5f, 0.5f, 1));
            solid(w, "PillarX", createBox(Vector3(1, 1, 1)), Vector3(1.5f, 0.5f, 0), grey);
            solid(w, "PillarZ", createBox(Vector3(1, 1, 1)), Vector3(0, 0.5f, -1.5f), grey);
            Light* lamp = addLight(w, LightType::Point, Vector3(0, 1.5f, 0), Vector3(0.0f), 10.0f);
            lamp->setShadows(shadows);
            lamp->setIntensity(3.0f);
            shadowX = camera->worldToScreenPoint(Vector3(3.5f, 0, 0));
            shadowZ = camera->worldToScreenPoint(Vector3(0, 0, -3.5f));
            openSide = camera->worldToScreenPoint(Vector3(-3.5f, 0, 0));
        };
    };
    Picture plain = run("point_no_shadow", build(false));
    Picture shaded = run("point_shadow", build(true));
    EXPECT_EQ(stats.shadowMaps, 6);
    for (const Vector3& p : {shadowX, shadowZ}) {
        EXPECT_GT(brightness(plain.atScreen(p)), 90);
        EXPECT_LT(brightness(shaded.atScreen(p)), 25);
    }
    EXPECT_GT(brightness(shaded.atScreen(openSide)), 90);
    EXPECT_NEAR(brightness(shaded.atScreen(openSide)), brightness(plain.atScreen(openSide)), 12);
}

TEST_P(WindowLighting, FortyCeilingLightsAllLightTheFloor) {
    // A ward ceiling: 8 x 5 narrow downlights 2 m apart. Each must light its own spot; the
    // floor between the spots stays dark.
    std::vector<Vector3> under, between;
    Picture p = run("forty_lights", [&](World& w) {
        Camera* camera = darkStage(w, Vector3(0, 13, 0));
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 5; ++j) {
                Vector3 at(-7.0f + 2.0f * static_cast<float>(i), 2.0f, -4.0f + 2.0f * static_cast<float>(j));
                Light* l = addLight(w, LightType::Spot, at, Vector3(90, 0, 0), 4.0f);
                l->setSpotAngle(40.0f);
                l->setColor(Color(1.0f, 0.9f - 0.1f * static_cast<float>(j), 0.7f, 1));
                under.push_back(camera->worldToScreenPoint(Vector3(at.x, 0, at.z)));
                between.push_back(camera->worldToScreenPoint(Vector3(at.x + 1.0f, 0, at.z + 1.0f)));
            }
    });
    EXPECT_EQ(stats.lightsInView, 40);
    ASSERT_EQ(under.size(), 40u);
    for (size_t i = 0; i < under.size(); ++i) {
        EXPECT_GT(brightness(p.atScreen(under[i])), 150) << "light " << i;
        EXPECT_LT(brightness(p.atScreen(between[i])), 30) << "between " << i;
    }
}

TEST_P(WindowLighting, SpotEdgeSoftnessCookieAndRunTimeEmission) {
    struct Case {
        const char* name;
        std::function<void(Light&, Material&)> set;
    };
    // The spot points straight down at the floor; the probe sits at 80 % of its outer radius.
    const Case cases[] = {
        {"spot_hard", [](Light& l, Material&) { l.setInnerSpotAngle(l.spotAngle()); }},
        {"spot_soft", [](Light& l, Material&) { l.setInnerSpotAngle(10.0f); }},
        {"spot_cookie",
         [](Light& l, Material&) {
             // Dark on one half of the lens: the picture shows the lit half only.
             auto cookie = std::make_shared<Texture2D>(8, 8, false);
             for (int y = 0; y < 8; ++y)
                 for (int x = 0; x < 8; ++x) cookie->setPixel(x, y, x < 4 ? Color::black() : Color::white());
             cookie->setWrapMode(WrapMode::Clamp);
             cookie->apply();
             l.setInnerSpotAngle(l.spotAngle());
             l.setCookie(cookie);
         }},
        {"emission_raised",
         [](Light& l, Material& box) {
             l.setEnabled(false);
             box.setEmissionColor(Color(0.0f, 0.8f, 0.2f, 1));
         }},
    };
    std::map<std::string, Picture> pictures;
    Vector3 probeA, probeB, box;
    for (const Case& c : cases) {
        pictures[c.name] = run(c.name, [&](World& w) {
            Camera* camera = darkStage(w, Vector3(0, 8, 0));
            GameObject* crate = solid(w, "Crate", createBox(Vector3(0.6f)), Vector3(5, 0.3f, 0), lit(Color(0.3f, 0.3f, 0.3f, 1)));
            Light* l = addLight(w, LightType::Spot, Vector3(0, 3, 0), Vector3(90, 0, 0), 8.0f);
            l->setSpotAngle(60.0f);
            c.set(*l, *crate->getComponent<MeshRenderer>()->material());
            float r = 3.0f * std::tan(glm::radians(30.0f)) * 0.8f;
            probeA = camera->worldToScreenPoint(Vector3(-r, 0, 0));
            probeB = camera->worldToScreenPoint(Vector3(r, 0, 0));
            box = camera->worldToScreenPoint(Vector3(5, 0.6f, 0));
        });
    }
    const Picture& hard = pictures["spot_hard"];
    const Picture& soft = pictures["spot_soft"];
    const Picture& cookie = pictures["spot_cookie"];
    EXPECT_GT(brightness(hard.atScreen(probeA)), brightness(soft.atScreen(probeA)) + 60);
    // The cookie keeps one side and darkens the other.
    int litSide = std::max(brightness(cookie.atScreen(probeA)), brightness(cookie.atScreen(probeB)));
    int darkSide = std::min(brightness(cookie.atScreen(probeA)), brightness(cookie.atScreen(probeB)));
    EXPECT_GT(litSide, 150);
    EXPECT_LT(darkSide, 30);
    glm::ivec3 glow = pictures["emission_raised"].atScreen(box), before = hard.atScreen(box);
    EXPECT_GT(glow.g, before.g + 120);
    EXPECT_LT(glow.r, 40);
}

// Three rooms in a row along +z, 6 m deep each: A (the camera's), B behind an open doorway,
// C behind a door. A green cabinet stands in C, in line with both doorways.
struct Hospital {
    Camera* camera = nullptr;
    Portal* doorBC = nullptr;
    GameObject* door = nullptr;
    Vector3 cabinet;
};

Hospital buildRooms(World& w, bool rooms) {
    Hospital h;
    auto* settings = w.createGameObject("RenderSettings")->addComponent<RenderSettings>();
    settings->setAmbientLight(Color(0.3f, 0.3f, 0.3f, 1));
    auto wallMat = lit(Color(0.5f, 0.5f, 0.55f, 1));
    solid(w, "Floor", createPlane(20.0f, 4), Vector3(0, 0, 9), lit(Color(0.4f, 0.35f, 0.3f, 1)));
    Room* room[3] = {};
    for (int i = 0; i < 3; ++i) {
        float z = 3.0f + 6.0f * static_cast<float>(i);
        if (rooms) {
            room[i] = w.createGameObject("Room")->addComponent<Room>();
            room[i]->transform().setPosition(Vector3(0, 1.5f, z));
            room[i]->setSize(Vector3(8, 3.2f, 6));
        }
    }
    // Dividing walls at z = 6 and z = 12, each with a 1.2 m doorway in the middle.
    for (float z : {6.0f, 12.0f}) {
        solid(w, "WallLeft", createBox(Vector3(3.4f, 3, 0.2f)), Vector3(-2.3f, 1.5f, z), wallMat);
        solid(w, "WallRight", createBox(Vector3(3.4f, 3, 0.2f)), Vector3(2.3f, 1.5f, z), wallMat);
        solid(w, "Lintel", createBox(Vector3(1.2f, 0.8f, 0.2f)), Vector3(0, 2.6f, z), wallMat);
        if (rooms) {
            auto* portal = w.createGameObject("Doorway")->addComponent<Portal>();
            portal->transform().setPosition(Vector3(0, 1.1f, z));
            portal->setSize(Vector2(1.2f, 2.2f));
            if (z > 10.0f) h.doorBC = portal;
        }
    }
    h.door = solid(w, "Door", createBox(Vector3(1.2f, 2.2f, 0.16f)), Vector3(0, 1.1f, 12), lit(Color(0.45f, 0.25f, 0.1f, 1)));
    solid(w, "Cabinet", createBox(Vector3(1.0f, 2.0f, 0.6f)), Vector3(0, 1.0f, 16), lit(Color(0.1f, 0.9f, 0.2f, 1)));
    solid(w, "Bed", createBox(Vector3(1.0f, 0.6f, 2.0f)), Vector3(2.5f, 0.3f, 8), lit(Color(0.9f, 0.9f, 0.9f, 1)));
    solid(w, "Trolley", createBox(Vector3(0.6f, 1.0f, 0.6f)), Vector3(0, 0.5f, -3), lit(Color(0.9f, 0.1f, 0.1f, 1)));
    GameObject* sun = w.createGameObject("Moon");
    sun->transform().setRotation(math::euler(50, 20, 0));
    sun->addComponent<Light>()->setLightType(LightType::Directional);
    // A flickering tube over the cabinet; its light stays inside the far room.
    Light* tube = addLight(w, LightType::Point, Vector3(0, 2.5f, 16), Vector3(0.0f), 3.0f);
    tube->setShadows(true);
    GameObject* cam = w.createGameObject("Main Camera");
    cam->transform().setPosition(Vector3(0, 1.6f, 1));
    h.camera = cam->addComponent<Camera>();
    h.camera->setMainCamera(true);
    h.camera->setClearFlags(ClearFlags::SolidColor);
    h.camera->setBackgroundColor(Color::black());
    h.cabinet = h.camera->worldToScreenPoint(Vector3(0, 1.0f, 15.7f));
    return h;
}

TEST_P(WindowLighting, RoomsBehindAClosedDoorAreNotDrawn) {
    Hospital h;
    Picture closed = run("rooms_door_closed", [&](World& w) {
        h = buildRooms(w, true);
        h.doorBC->setOpen(false);
    });
    FrameStats closedStats = stats;
    // The cabinet in the far room is left out, and the bed in the middle room, which stands
    // beside the doorway where the wall hides it; so is the trolley behind the camera.
    EXPECT_EQ(closedStats.culledRoom, 2);
    EXPECT_GE(closedStats.culledFrustum, 1);
    EXPECT_EQ(closedStats.roomsVisible, 2);
    // Its tube neither lights the view nor costs a shadow map.
    EXPECT_EQ(closedStats.lightsInView, 1);
    EXPECT_EQ(closedStats.lightsCulled, 1);
    EXPECT_EQ(closedStats.shadowedLights, 0);

    // Without rooms everything in view is drawn, and the picture is the same: culling only
    // leaves out what the door hides anyway.
    Picture unculled = run("rooms_none", [&](World& w) { h = buildRooms(w, false); });
    EXPECT_EQ(stats.culledRoom, 0);
    EXPECT_EQ(stats.objectsDrawn, closedStats.objectsDrawn + 2);
    int64_t changed = 0;
    for (size_t i = 0; i < closed.rgba.size(); ++i) changed += std::abs(int(closed.rgba[i]) - int(unculled.rgba[i]));
    EXPECT_EQ(changed, 0);

    // Door open: the far room is seen through both doorways, cabinet and all.
    Picture opened = run("rooms_door_open", [&](World& w) {
        h = buildRooms(w, true);
        h.door->setActive(false);
    });
    EXPECT_EQ(stats.culledRoom, 1);  // the bed still
    EXPECT_EQ(stats.roomsVisible, 3);
    EXPECT_EQ(stats.shadowedLights, 1);
    glm::ivec3 c = opened.atScreen(h.cabinet);
    EXPECT_GT(c.g, 2 * c.r) << c.r << " " << c.g << " " << c.b;
    glm::ivec3 d = closed.atScreen(h.cabinet);
    EXPECT_GT(d.r, d.g) << d.r << " " << d.g << " " << d.b;
}

TEST_P(WindowLighting, TheRoomsSceneAtNight) {
    // The committed three-room scene: from the ward the flashlight lights the wall around the
    // doorway, the store behind its shut door is neither drawn nor lit.
    Vector3 wall, darkWall;
    Picture p = run("rooms_scene", [&](World& w) {
        std::ifstream in(Assets::path("scenes/rooms_test.json"));
        ObjectSerializer::load(nlohmann::json::parse(in)["objects"], w, nullptr, "rooms_test.json", true);
        Camera* camera = Camera::main(w);
        ASSERT_NE(camera, nullptr);
        Transform& flashlight = w.find("Flashlight")->transform();
        // Where the beam's axis meets the dividing wall at z = 6 (that is the doorway), and a
        // metre to its left on the wall; and the wall's far left corner, outside the beam.
        Vector3 from = flashlight.position(), dir = flashlight.forward();
        Vector3 axis = from + dir * ((5.9f - from.z) / dir.z);
        wall = camera->worldToScreenPoint(axis - Vector3(1.0f, 0, 0));
        darkWall = camera->worldToScreenPoint(Vector3(-3.8f, 2.5f, 5.9f));
    });
    EXPECT_GT(brightness(p.atScreen(wall)), 150);
    EXPECT_LT(brightness(p.atScreen(darkWall)), 40);
    EXPECT_EQ(stats.roomsVisible, 2);
    EXPECT_GT(stats.culledRoom, 0);
    EXPECT_EQ(stats.shadowedLights, 3);  // the flashlight and the tubes of the two rooms in view
    EXPECT_GE(stats.lightsCulled, 1);    // the store's tube, behind the shut door
}

TEST_P(WindowLighting, CopiesOfAPropAreOneInstancedDrawAndLookTheSame) {
    constexpr int kProps = 30;
    auto build = [&](bool shared) {
        return [&, shared](World& w) {
            Camera* camera = darkStage(w, Vector3(0, 14, 0));
            (void)camera;
            auto material = lit(Color(0.2f, 0.5f, 0.9f, 1));
            auto mesh = createBox(Vector3(0.8f));
            for (int i = 0; i < kProps; ++i) {
                GameObject* go = solid(w, "Crate", mesh, Vector3(-7.5f + static_cast<float>(i % 6) * 3.0f, 0.4f,
                                                                  -6.0f + static_cast<float>(i / 6) * 3.0f),
                                       material);
                go->transform().setRotation(math::euler(0, static_cast<float>(i) * 23.0f, 0));
                go->transform().setLocalScale(Vector3(1.0f + 0.05f * static_cast<float>(i % 4), 1.0f, 1.0f));
                // Each its own copy of the material: nothing to share, one draw each.
                if (!shared) go->getComponent<MeshRenderer>()->material();
            }
            GameObject* sun = w.createGameObject("Moon");
            sun->transform().setRotation(math::euler(60, 30, 0));
            auto* l = sun->addComponent<Light>();
            l->setLightType(LightType::Directional);
            l->setShadows(true);
        };
    };
    Picture separate = run("instancing_off", build(false));
    FrameStats separateStats = stats;
    Picture instanced = run("instancing_on", build(true));
    // The floor plus one draw per crate, against the floor plus one draw for all of them.
    EXPECT_EQ(separateStats.drawCalls, 1 + kProps);
    EXPECT_EQ(separateStats.instancedDraws, 0);
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(stats.instancedDraws, 1);
    EXPECT_EQ(stats.instances, kProps);
    // Shadow maps need no material: the crates are one draw per shadow view either way.
    EXPECT_LE(separateStats.shadowDrawCalls, 2 * separateStats.shadowMaps);
    int64_t changed = 0;
    for (size_t i = 0; i < separate.rgba.size(); ++i) changed += std::abs(int(separate.rgba[i]) - int(instanced.rgba[i]));
    EXPECT_LT(changed, 2000) << "instanced picture differs";
}

std::shared_ptr<Texture2D> solidPicture(const Color& c) {
    auto t = std::make_shared<Texture2D>(4, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) t->setPixel(x, y, c);
    t->apply();
    return t;
}

TEST_P(WindowLighting, ModelMaterialsBendLightBlendShowBackFacesAndCutShadows) {
    // Normal maps: a floor lit from +x and above. A map leaning the normals towards +u (which
    // runs along +x on the plane) turns them to the light; one leaning towards -u turns them away.
    auto floorWith = [&](const char* stem, const Color* bump) {
        Vector3 centre;
        Picture p = run(stem, [&](World& w) {
            Camera* camera = darkStage(w, Vector3(0, 6, 0), 4.0f);
            auto* r = w.find("Floor")->getComponent<MeshRenderer>();
            if (bump) {
                r->material()->setTexture("_BumpMap", solidPicture(*bump));
                r->material()->enableKeyword("_NORMALMAP");
            }
            GameObject* sun = w.createGameObject("Moon");
            sun->transform().setRotation(math::euler(45, -90, 0));
            sun->addComponent<Light>()->setLightType(LightType::Directional);
            centre = camera->worldToScreenPoint(Vector3(0.0f));
        });
        return brightness(p.atScreen(centre));
    };
    Color towards(0.85f, 0.5f, 0.85f, 1), away(0.15f, 0.5f, 0.85f, 1), flatMap(0.5f, 0.5f, 1.0f, 1);
    int flat = floorWith("normal_map_none", nullptr);
    EXPECT_NEAR(floorWith("normal_map_flat", &flatMap), flat, 6);
    EXPECT_GT(floorWith("normal_map_towards", &towards), flat + 40);
    EXPECT_LT(floorWith("normal_map_away", &away), flat - 40);

    // Blending, two-sided drawing and cut-out shadows, each against its plain twin.
    struct Case {
        const char* name;
        std::function<void(World&, Material&)> set;
    };
    Vector3 middle, besideSheet, underHole, underSolid;
    auto scene = [&](const Case& c, bool below) {
        return run(c.name, [&](World& w) {
            Camera* camera = darkStage(w, Vector3(0, below ? -3.0f : 6.0f, 0), 8.0f);
            if (below) camera->transform().setRotation(math::euler(-90, 0, 0));
            auto mat = std::make_shared<Material>(Shader::find("Standard"));
            mat->setColor(Color(1, 0, 0, 1));
            mat->setFloat("_Glossiness", 0.0f);
            solid(w, "Sheet", createPlane(2.0f, 1), Vector3(0, 1, 0), mat);
            Light* l = addLight(w, LightType::Spot, Vector3(0, 3, 0), Vector3(90, 0, 0), 6.0f);
            l->setSpotAngle(120.0f);
            l->setShadows(true);
            c.set(w, *mat);
            middle = camera->worldToScreenPoint(Vector3(0.5f, 1, 0.5f));
            besideSheet = camera->worldToScreenPoint(Vector3(1.6f, 0, 0));
            // Just outside the sheet as the camera sees it, inside its shadow from the spot.
            underHole = camera->worldToScreenPoint(Vector3(-1.25f, 0, 0));
            underSolid = camera->worldToScreenPoint(Vector3(1.25f, 0, 0));
        });
    };
    Picture opaque = scene({"sheet_opaque", [](World&, Material&) {}}, false);
    Picture blended = scene({"sheet_blended", [](World&, Material& m) {
                                 m.setColor(Color(1, 0, 0, 0.5f));
                                 m.enableKeyword("_ALPHABLEND_ON");
                                 m.setRenderQueue(Shader::Transparent);
                             }},
                            false);
    // Half see-through: the white floor under the red sheet shows through in the green channel.
    EXPECT_LT(opaque.atScreen(middle).g, 20);
    EXPECT_GT(blended.atScreen(middle).g, 40);
    EXPECT_GT(blended.atScreen(middle).r, blended.atScreen(middle).g + 40);

    // From below only the sheet's back shows: hidden by default, drawn with "_Cull" 0.
    Picture oneSided = scene({"sheet_below", [](World&, Material& m) { m.setEmissionColor(Color(0, 0, 1, 1)); }}, true);
    Picture twoSided = scene({"sheet_below_two_sided",
                              [](World&, Material& m) {
                                  m.setEmissionColor(Color(0, 0, 1, 1));
                                  m.setFloat("_Cull", 0.0f);
                              }},
                             true);
    EXPECT_LT(oneSided.atScreen(middle).b, 30);
    EXPECT_GT(twoSided.atScreen(middle).b, 200);
    // Its back faces away from the spot above it: no red light on it, only its glow.
    EXPECT_LT(twoSided.atScreen(middle).r, 40);

    // A cut-out sheet, clear on its -x half: light falls through the hole, not through the rest.
    Picture cut = scene({"sheet_cutout",
                         [](World&, Material& m) {
                             auto t = std::make_shared<Texture2D>(8, 8, false);
                             for (int y = 0; y < 8; ++y)
                                 for (int x = 0; x < 8; ++x) t->setPixel(x, y, Color(1, 1, 1, x < 4 ? 0.0f : 1.0f));
                             t->setFilterMode(FilterMode::Point);
                             t->apply();
                             m.setMainTexture(t);
                             m.enableKeyword("_ALPHATEST_ON");
                         }},
                        false);
    EXPECT_GT(brightness(cut.atScreen(underHole)), 150);
    EXPECT_LT(brightness(opaque.atScreen(underHole)), 30);
    EXPECT_LT(brightness(cut.atScreen(underSolid)), 30);
    EXPECT_GT(brightness(cut.atScreen(besideSheet)), 150);
}

INSTANTIATE_TEST_SUITE_P(BothContexts, WindowLighting, ::testing::Values(GraphicsApi::OpenGL33, GraphicsApi::OpenGLES30),
                         [](const auto& info) { return info.param == GraphicsApi::OpenGL33 ? "GL33" : "GLES30"; });

}  // namespace
}  // namespace zz
