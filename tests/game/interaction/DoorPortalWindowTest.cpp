// A door of the level and the renderer's room culling, in a window (SDL's offscreen driver):
// three rooms in a row, the camera in the first, a real door in the doorway between the
// second and the third. What the renderer draws follows the door: the far room is left out
// while the door is shut, drawn from the moment it starts to open, and left out again once
// it has swung shut.
#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/core/WorldSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Portal.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Room.h"
#include "engine/render/Shader.h"
#include "engine/render/WindowedRun.h"
#include "game/interaction/DynamicObject.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

zz::GameObject* solid(zz::World& w, const char* name, const zz::Vector3& size, const zz::Vector3& at,
                      zz::Transform* parent = nullptr) {
    zz::GameObject* go = w.createGameObject(name, parent);
    go->transform().setLocalPosition(at);
    go->addComponent<zz::MeshFilter>()->setMesh(zz::createBox(size));
    auto material = std::make_shared<zz::Material>(zz::Shader::find("Standard"));
    material->setColor(zz::Color(0.5f, 0.5f, 0.5f, 1));
    go->addComponent<zz::MeshRenderer>()->setSharedMaterial(material);
    return go;
}

std::shared_ptr<zz::AnimationClip> stillClip(const std::string& name, float length) {
    auto clip = std::make_shared<zz::AnimationClip>();
    clip->name = name;
    clip->length = length;
    return clip;
}

// Rooms A (the camera's), B and C along +z, 6 m deep; an open doorway between A and B and the
// door's doorway between B and C (a portal each); a cabinet in C in line with both.
game::DynamicObject* buildRooms(zz::World& w) {
    w.createGameObject("RenderSettings")->addComponent<zz::RenderSettings>()->setAmbientLight(
        zz::Color(0.3f, 0.3f, 0.3f, 1));
    solid(w, "Floor", {8, 0.2f, 18}, {0, -0.1f, 9});
    for (int i = 0; i < 3; ++i) {
        auto* room = w.createGameObject("Room")->addComponent<zz::Room>();
        room->transform().setPosition({0, 1.5f, 3.0f + 6.0f * static_cast<float>(i)});
        room->setSize({8, 3.2f, 6});
    }
    for (float z : {6.0f, 12.0f}) {
        solid(w, "Wall Left", {3.4f, 3, 0.2f}, {-2.3f, 1.5f, z});
        solid(w, "Wall Right", {3.4f, 3, 0.2f}, {2.3f, 1.5f, z});
        solid(w, "Lintel", {1.2f, 0.8f, 0.2f}, {0, 2.6f, z});
        auto* portal = w.createGameObject(z < 10.0f ? "Open Doorway" : "Door Doorway")->addComponent<zz::Portal>();
        portal->transform().setPosition({0, 1.1f, z});
        portal->setSize({1.2f, 2.2f});
    }
    // The door as the level builds it: the frame on the doorway's floor holds the component
    // and no link to its portal (it finds the one in its doorway); the leaf has the clips.
    zz::GameObject* frame = w.createGameObject("Ward Door");
    frame->transform().setPosition({0, 0, 12});
    frame->transform().setLocalScale({1.2f, 1, 1});
    auto* door = frame->addComponent<game::DynamicObject>();
    zz::GameObject* leaf = solid(w, "Leaf", {1.0f, 2.2f, 0.1f}, {0, 1.1f, 0}, &frame->transform());
    auto* anim = leaf->addComponent<zz::Animation>();
    anim->addClip(stillClip("open", 0.5f), "open");
    anim->addClip(stillClip("close", 0.5f), "close");
    door->isDoor = true;
    door->Free = true;
    door->animPrefab = leaf;
    door->OpenAnimation = "open";
    door->CloseAnimation = "close";
    solid(w, "Cabinet", {1.0f, 2.0f, 0.6f}, {0, 1.0f, 16});
    zz::GameObject* cam = w.createGameObject("Main Camera");
    cam->transform().setPosition({0, 1.6f, 1});
    auto* camera = cam->addComponent<zz::Camera>();
    camera->setMainCamera(true);
    camera->setClearFlags(zz::ClearFlags::SolidColor);
    camera->setBackgroundColor(zz::Color::black());
    return door;
}

// Runs after the render point of every frame: notes what the renderer drew and works the door.
class DoorDriver : public zz::WorldSystem {
public:
    using WorldSystem::WorldSystem;
    int order() const override { return 1001; }
    void endFrame() override {
        ++frames;
        roomsVisible.push_back(zz::Graphics::frameStats().roomsVisible);
        if (onFrame) onFrame(frames);
    }
    int frames = 0;
    std::vector<int> roomsVisible;
    std::function<void(int)> onFrame;
};

class DoorPortalWindow : public ::testing::TestWithParam<zz::GraphicsApi> {};

TEST_P(DoorPortalWindow, TheFarRoomIsDrawnExactlyWhileTheDoorIsOpenOrSwingingShut) {
    zz::World world;
    game::DynamicObject* door = nullptr;
    DoorDriver& driver = world.system<DoorDriver>();
    // Frames run 1/60 s each; the clips last half a second (30 frames).
    constexpr int kOpenAt = 3, kCloseAt = 50, kFrames = 110;
    driver.onFrame = [&](int frame) {
        if (frame == kOpenAt || frame == kCloseAt) door->doorOpenClose();
    };
    zz::WindowedRunOptions options;
    options.window.api = GetParam();
    options.window.width = 160;
    options.window.height = 120;
    options.frames = kFrames;
    ASSERT_EQ(zz::runWindowed(world, options, [&](zz::World& w) { door = buildRooms(w); }), 0);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->portal(), nullptr);
    EXPECT_EQ(door->portal()->gameObject().name(), "Door Doorway");
    ASSERT_EQ(driver.roomsVisible.size(), static_cast<size_t>(kFrames));
    auto seen = [&](int frame) { return driver.roomsVisible[static_cast<size_t>(frame - 1)]; };
    for (int f = 1; f <= kOpenAt; ++f) EXPECT_EQ(seen(f), 2) << "frame " << f << ": the door is shut";
    // Used at the end of frame 3: frame 4 draws through it, and so does every frame while it
    // stands open and while it swings shut.
    for (int f = kOpenAt + 1; f <= kCloseAt + 25; ++f) EXPECT_EQ(seen(f), 3) << "frame " << f;
    for (int f = kCloseAt + 40; f <= kFrames; ++f) EXPECT_EQ(seen(f), 2) << "frame " << f << ": swung shut";
    EXPECT_FALSE(door->portal()->open());
    EXPECT_TRUE(world.find("Open Doorway")->getComponent<zz::Portal>()->open());
}

INSTANTIATE_TEST_SUITE_P(BothContexts, DoorPortalWindow,
                         ::testing::Values(zz::GraphicsApi::OpenGL33, zz::GraphicsApi::OpenGLES30),
                         [](const auto& info) { return info.param == zz::GraphicsApi::OpenGL33 ? "GL33" : "GLES30"; });

}  // namespace
