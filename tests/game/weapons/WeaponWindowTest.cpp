// The pistol as the player sees it: the player prefab in a window (SDL's offscreen driver) in
// front of a metal wall he has shot at, rendered in the frame of a shot. The picture is checked
// for the gun in the lower right, the muzzle flash and the marks on the wall. Set
// ZZ_KEEP_SCREENSHOTS to a folder to keep the picture there.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/WindowedRun.h"
#include <gtest/gtest.h>
#include <stb_image.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace weapontest {

// Waits for the gun to be drawn, puts a few shots into the wall, then fires in the last frame
// the window renders, so that its flash is in the picture.
class RangeShooter : public zz::Behaviour {
    ZZ_COMPONENT(RangeShooter, zz::Behaviour)
    zz::Handle<game::genericShooter> gun;
    zz::Handle<game::raycastfire> firer;
    int lastFrame = 0;
    int frame = 0;
    int shots = 0;

protected:
    void update() override {
        ++frame;
        if (!gun || !firer || !gun->gameObject().activeInHierarchy()) return;
        const auto* animation = gun->gameObject().getComponent<zz::Animation>();
        if (animation->isPlaying()) return;
        if (shots < 8 && firer->isHit()) {
            firer->firebullet();
            ++shots;
        }
        if (frame == lastFrame) gun->fire();
    }
};
ZZ_DEFINE_COMPONENT(RangeShooter) {}

}  // namespace weapontest

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
    // The share of pixels in a part of the picture (fractions of width and height, from the top
    // left) that pass a test.
    template <class Test>
    float share(float x0, float y0, float x1, float y1, Test test) const {
        int n = 0, hit = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x, ++n)
                if (test(at(x, y))) ++hit;
        return n ? static_cast<float>(hit) / static_cast<float>(n) : 0.0f;
    }
};

TEST(WeaponWindow, ThePistolItsFlashAndTheMarksOnTheWallAreInThePicture) {
    const auto dir = std::filesystem::temp_directory_path() / ("zz_weapon_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    zz::PlayerPrefs::open((dir / "prefs.json").string());
    const std::string png = (dir / "pistol.png").string();

    zz::World world;
    zz::WindowedRunOptions options;
    options.window.width = 480;
    options.window.height = 270;
    options.frames = 150;
    options.screenshotPath = png;
    const int status = zz::runWindowed(world, options, [&](zz::World& w) {
        zz::GameObject* floor = w.createGameObject("Floor");
        floor->transform().setPosition({0.0f, -0.5f, 0.0f});
        floor->transform().setLocalScale({40.0f, 1.0f, 40.0f});
        floor->addComponent<zz::BoxCollider>();
        floor->addComponent<zz::MeshFilter>()->setMesh(zz::Assets::load<zz::Mesh>("Box"));
        floor->addComponent<zz::MeshRenderer>();
        zz::GameObject* wall = w.createGameObject("Wall");
        wall->setTag("metal");
        wall->transform().setPosition({0.0f, 1.5f, 3.0f});
        wall->transform().setLocalScale({6.0f, 3.0f, 0.4f});
        wall->addComponent<zz::BoxCollider>();
        wall->addComponent<zz::MeshFilter>()->setMesh(zz::Assets::load<zz::Mesh>("Box"));
        wall->addComponent<zz::MeshRenderer>();
        zz::GameObject* player = zz::Prefab::fromFile(zz::Assets::path("prefabs/player.json"))
                                     ->instantiate(w, {0.0f, 0.92f, 0.0f}, zz::math::identity());
        auto* gun = player->transform().find("Main Camera/Weapons/Pistol")->getComponent<game::genericShooter>();
        auto* shooter = w.createGameObject("Range")->addComponent<weapontest::RangeShooter>();
        shooter->gun = gun;
        shooter->firer = player->transform().find("Main Camera/Ray Firer")->getComponent<game::raycastfire>();
        shooter->lastFrame = options.frames;
        weapontest::set(*gun, "spreadNormal", 0.15f);
    });
    ASSERT_EQ(status, 0);
    Picture picture;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &picture.width, &picture.height, &channels, 3);
    ASSERT_NE(data, nullptr) << png;
    picture.rgb.assign(data, data + picture.width * picture.height * 3);
    stbi_image_free(data);
    if (const char* keep = std::getenv("ZZ_KEEP_SCREENSHOTS"))
        std::filesystem::copy_file(png, std::filesystem::path(keep) / "pistol.png",
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);

    const auto dark = [](const unsigned char* p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; };
    const auto flash = [](const unsigned char* p) { return p[0] > 200 && p[1] > 120 && p[2] < 150; };
    EXPECT_GT(picture.share(0.55f, 0.55f, 0.85f, 1.0f, dark), 0.05f) << "the gun, lower right";
    EXPECT_GT(picture.share(0.4f, 0.3f, 0.9f, 0.8f, flash), 0.001f) << "the muzzle flash";
    // The marks: small patches much darker than the lit wall around them.
    const auto mark = [](const unsigned char* p) { return p[0] + p[1] + p[2] < 150; };
    EXPECT_GT(picture.share(0.3f, 0.25f, 0.7f, 0.65f, mark), 0.001f) << "marks on the wall";
}

}  // namespace
