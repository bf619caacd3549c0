// What the main menu shows behind its buttons, as shipped: the hospital's lobby at night (its
// models, a flickering tube, a red emergency light, fog), zombies that move in the dark, and a
// camera that circles it without ever leaving it. Only scenery: nothing to collide with and
// nothing for the navigation to bake.
#include "../TempDir.h"
#include "engine/animation/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"
#include "game/core/FlickerLight.h"
#include "game/core/ShowcaseCamera.h"
#include <gtest/gtest.h>

namespace {

class MenuBackdrop : public ::testing::Test {
protected:
    void SetUp() override {
        zz::PlayerPrefs::open(scratch.file("prefs.json"));
        world.makeCurrent();
        world.system<zz::NavigationSystem>().setCacheDirectory({});
        zz::SceneManager& scenes = world.system<zz::SceneManager>();
        scenes.loadBuildList(zz::BuildList::defaultPath());
        scenes.loadNow(0);
        for (int i = 0; i < 3; ++i) world.runFrame(1.0f / 60.0f);
    }
    zztest::TempDir scratch;
    zz::World world;
};

TEST_F(MenuBackdrop, IsTheHospitalAtNightWithZombiesMovingInIt) {
    zz::GameObject* backdrop = world.find("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    // The zombies' models hold their clips and play them (the feeding one, the one standing
    // in the corridor and the body they feed on).
    int posed = 0;
    for (zz::Animation* a : backdrop->getComponentsInChildren<zz::Animation>()) {
        SCOPED_TRACE(a->gameObject().parentObject() ? a->gameObject().parentObject()->name() : a->gameObject().name());
        EXPECT_TRUE(a->isPlaying());
        EXPECT_NE(a->gameObject().getComponentInChildren<zz::SkinnedMeshRenderer>(), nullptr);
        ++posed;
    }
    EXPECT_EQ(posed, 3);
    // The hospital's own pieces: walls, beds and the rest from the level's models.
    int lobby = 0;
    for (zz::Transform* t : backdrop->transform().children()) lobby += t->gameObject().name().rfind("Lobby", 0) == 0;
    EXPECT_GT(lobby, 4) << "the lobby's floor, ceiling and walls";
    for (const char* prop : {"Stretcher", "Drip", "Wheelchair", "Station Desk", "Sign Exit"})
        EXPECT_NE(backdrop->transform().find(prop), nullptr) << prop;

    bool flickers = false, red = false;
    for (zz::Light* l : world.findObjectsOfType<zz::Light>()) {
        flickers = flickers || l->gameObject().getComponent<game::FlickerLight>();
        red = red || (l->color().r > 0.9f && l->color().g < 0.2f && l->color().b < 0.2f);
    }
    EXPECT_TRUE(flickers) << "no flickering tube";
    EXPECT_TRUE(red) << "no red emergency light";
    const zz::RenderSettings* settings = world.findObjectOfType<zz::RenderSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->fog());
    EXPECT_LT(settings->ambientLight().r + settings->ambientLight().g + settings->ambientLight().b, 0.2f) << "not dark";
}

TEST_F(MenuBackdrop, IsOnlyScenery) {
    EXPECT_TRUE(world.findObjectsOfType<zz::Collider>(true).empty());
    EXPECT_FALSE(world.system<zz::NavigationSystem>().lastBake().ok);
}

TEST_F(MenuBackdrop, TheCameraCirclesInsideTheLobbyClearOfItsFurniture) {
    const auto* camera = world.findObjectOfType<game::ShowcaseCamera>();
    ASSERT_NE(camera, nullptr);
    // The lobby's walls stand at x = +-6 and z = +-5 (content/scenes/menus.py); its tall
    // things are where no camera should pass through them.
    std::vector<zz::Vector3> tall;
    for (const char* name : {"Drip", "Curtain", "Trolley", "Station Cabinet", "Feeding Zombie", "Standing Zombie"})
        tall.push_back(world.find("Backdrop")->transform().find(name)->position());
    for (float t = 0.0f; t < 360.0f; t += 0.5f) {
        const zz::Vector3 at = camera->positionAt(t);
        SCOPED_TRACE(t);
        EXPECT_LT(std::abs(at.x), 6.0f - 0.5f);
        EXPECT_LT(std::abs(at.z), 5.0f - 0.5f);
        EXPECT_GT(at.y, 1.2f);
        EXPECT_LT(at.y, 2.6f);
        for (const zz::Vector3& p : tall) EXPECT_GT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(p.x, p.z)), 0.6f);
    }
}

}  // namespace
