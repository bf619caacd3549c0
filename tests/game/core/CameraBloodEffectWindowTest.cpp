// The blood overlay as the player sees it: the player prefab rendered in a window (SDL's
// offscreen driver), the last frame written as a PNG and its pixels checked.
#include "engine/core/Prefab.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/WindowedRun.h"
#include "game/core/CameraBloodEffect.h"
#include <gtest/gtest.h>
#include <stb_image.h>
#include <filesystem>
#include <unistd.h>

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // The share of pixels whose red clearly outweighs green and blue.
    float redShare() const {
        int red = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] > 60 && rgb[i] > 2 * rgb[i + 1] && rgb[i] > 2 * rgb[i + 2]) ++red;
        return static_cast<float>(red) / static_cast<float>(width * height);
    }
};

Shot render(float bloodAmount) {
    const auto dir = std::filesystem::temp_directory_path() / ("zz_blood_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    zz::PlayerPrefs::open((dir / "prefs.json").string());
    const std::string png = (dir / ("blood" + std::to_string(static_cast<int>(bloodAmount * 100)) + ".png")).string();

    zz::World world;
    zz::WindowedRunOptions options;
    options.window.width = 320;
    options.window.height = 180;
    options.frames = 3;
    options.screenshotPath = png;
    const int status = zz::runWindowed(world, options, [bloodAmount](zz::World& w) {
        zz::GameObject* floor = w.createGameObject("Floor");
        floor->transform().setPosition({0.0f, -0.5f, 0.0f});
        floor->transform().setLocalScale({40.0f, 1.0f, 40.0f});
        floor->addComponent<zz::BoxCollider>();
        floor->addComponent<zz::MeshFilter>()->setMesh(zz::Assets::load<zz::Mesh>("Box"));
        floor->addComponent<zz::MeshRenderer>();
        zz::GameObject* player = zz::Prefab::fromFile(zz::Assets::path("prefabs/player.json"))
                                     ->instantiate(w, {0.0f, 0.92f, 0.0f}, zz::math::identity());
        auto* blood = player->transform().find("Main Camera")->getComponent<game::CameraBloodEffect>();
        blood->setAutoFade(false);
        blood->setBloodAmount(bloodAmount);
    });
    EXPECT_EQ(status, 0);
    Shot shot;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &shot.width, &shot.height, &channels, 3);
    EXPECT_NE(data, nullptr) << png;
    if (data) {
        shot.rgb.assign(data, data + shot.width * shot.height * 3);
        stbi_image_free(data);
    }
    std::filesystem::remove_all(dir);
    return shot;
}

}  // namespace

TEST(CameraBloodEffectWindow, NoBloodAtZeroAndABloodiedScreenAtOne) {
    const Shot clean = render(0.0f);
    const Shot bloodied = render(1.0f);
    ASSERT_EQ(clean.width, 320);
    ASSERT_EQ(bloodied.width, 320);
    // The HUD's health bar and heart are red in both; full blood covers most of the view.
    EXPECT_LT(clean.redShare(), 0.1f);
    EXPECT_GT(bloodied.redShare(), 0.6f);
}
