#include "PlayerZombieRig.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/MainView.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/ai/UIZombieHealth.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <imgui.h>

using game::UIZombieHealth;
using zombietest::PlayerZombieRig;

namespace {

struct BarRig : PlayerZombieRig {
    BarRig() {
        barObject = world.createGameObject("Health Bar", &zombieObject->transform());
        barObject->transform().setLocalPosition({0.0f, 2.1f, 0.0f});
        bar = barObject->addComponent<UIZombieHealth>();
        bar->healthSlider = world.createGameObject("Health", &barObject->transform())->addComponent<zz::Slider>();
        bar->damageDelay = world.createGameObject("Delay", &barObject->transform())->addComponent<zz::Slider>();
        bar->damageCounter = world.createGameObject("Counter", &barObject->transform())->addComponent<zz::Text>();
        bar->smoothDamageDelay = 5.0f;
        frame();
    }
    // What the zombie does on a hit: tell the bar, then apply the damage.
    void hit(int damage) {
        barObject->getComponent<UIZombieHealth>()->invokeReceiver("Damage", static_cast<float>(damage));
        zombie->setHealth(std::max(zombie->health() - damage, 0));
    }
    zz::Rigidbody* body(const char* name) const { return bone(name)->getComponent<zz::Rigidbody>(); }
    zz::GameObject* barObject = nullptr;
    UIZombieHealth* bar = nullptr;
};

}  // namespace

TEST(UIZombieHealth, CounterTextHasAtLeastTwoDigits) {
    EXPECT_EQ(UIZombieHealth::CounterText(70.0f), "70");
    EXPECT_EQ(UIZombieHealth::CounterText(5.0f), "05");
    EXPECT_EQ(UIZombieHealth::CounterText(0.0f), "00");
    EXPECT_EQ(UIZombieHealth::CounterText(-10.0f), "-10");
    EXPECT_EQ(UIZombieHealth::CounterText(-5.0f), "-05");
    EXPECT_EQ(UIZombieHealth::CounterText(100.0f), "100");
}

TEST(UIZombieHealth, StartsFullWithTheZombiesMaximum) {
    BarRig rig;
    EXPECT_FLOAT_EQ(rig.bar->healthSlider->maxValue(), 100.0f);
    EXPECT_FLOAT_EQ(rig.bar->healthSlider->value(), 100.0f);
    EXPECT_FLOAT_EQ(rig.bar->damageDelay->value(), 100.0f);
    EXPECT_EQ(rig.bar->damageCounter->text(), "");
}

TEST(UIZombieHealth, AHitDropsTheBarAtOnceAndTheTrailingBarCatchesUp) {
    BarRig rig;
    rig.hit(30);
    EXPECT_FLOAT_EQ(rig.bar->healthSlider->value(), 70.0f);
    EXPECT_EQ(rig.bar->damageCounter->text(), "70");
    EXPECT_TRUE(rig.bar->inDelay);
    EXPECT_FLOAT_EQ(rig.bar->damageDelay->value(), 95.0f);  // the routine's first step runs at once

    int frames = 0;
    while (rig.bar->inDelay && frames < 100) {
        rig.frame();
        ++frames;
        EXPECT_GE(rig.bar->damageDelay->value(), 70.0f);
    }
    EXPECT_EQ(frames, 6);  // 95 to 70 in steps of 5, then the check
    EXPECT_FLOAT_EQ(rig.bar->damageDelay->value(), 70.0f);
    EXPECT_EQ(rig.bar->damageCounter->text(), "70");
    rig.frames(24);
    EXPECT_EQ(rig.bar->damageCounter->text(), "70");
    rig.frames(2);  // half a second after the trailing bar arrived
    EXPECT_EQ(rig.bar->damageCounter->text(), "");
}

TEST(UIZombieHealth, HitsDuringTheDelayLowerTheTargetOfTheSameRoutine) {
    BarRig rig;
    rig.hit(30);
    rig.frame();
    rig.hit(20);
    EXPECT_FLOAT_EQ(rig.bar->healthSlider->value(), 50.0f);
    EXPECT_EQ(rig.bar->damageCounter->text(), "50");
    rig.frames(20);
    EXPECT_FLOAT_EQ(rig.bar->damageDelay->value(), 50.0f);
}

TEST(UIZombieHealth, ALethalHitShowsTheHealthItLeavesAndTheBarGoesNextFrame) {
    BarRig rig;
    rig.zombie->setHealth(8);
    rig.frame();
    rig.hit(8);
    EXPECT_EQ(rig.bar->damageCounter->text(), "00");
    zz::Handle<zz::GameObject> bar(rig.barObject);
    rig.frame();
    EXPECT_FALSE(bar);
    // Later hits on the dead zombie, through its own damage entry, find no bar to update.
    for (int i = 0; i < 3; ++i) {
        rig.zombie->TakeDamage(rig.zombie->transform().position(), {}, 10, rig.body("Chest"), rig.character, 0);
        rig.frame();
    }
    EXPECT_EQ(rig.zombie->health(), 0);
    EXPECT_FALSE(bar);
}

// The zombie tells its bar (the prefab's own) of a hit before taking the damage: the counter
// shows the health the hit leaves, not that less the hit once more.
TEST(UIZombieHealth, TheZombieTellsItsBarBeforeTheDamage) {
    PlayerZombieRig rig;
    UIZombieHealth* bar = rig.bone("Health Bar")->getComponent<UIZombieHealth>();
    ASSERT_NE(bar, nullptr);
    zz::Rigidbody* chest = rig.bone("Chest")->getComponent<zz::Rigidbody>();
    rig.zombie->TakeDamage(rig.zombie->transform().position() + zz::Vector3(0, 1.3f, -1), {}, 30, chest,
                           rig.character, 0);
    EXPECT_EQ(rig.zombie->health(), 70);
    EXPECT_EQ(bar->damageCounter->text(), "70");
    EXPECT_FLOAT_EQ(bar->healthSlider->value(), 70.0f);
}

TEST(UIZombieHealth, TheBarFacesTheCamera) {
    BarRig rig;
    rig.frame();
    const zz::Vector3 toCamera = zz::math::normalized(zz::Camera::main()->transform().position() -
                                                      rig.barObject->transform().position());
    EXPECT_GT(glm::dot(rig.barObject->transform().forward(), toCamera), 0.999f);
}

TEST(UIZombieHealth, WithoutAZombieAboveItWarnsAndRemovesItself) {
    playertest::PlayerRig rig;
    zz::Log::clear();
    zz::GameObject* lonely = rig.world.createGameObject("Stray Bar");
    lonely->addComponent<UIZombieHealth>();
    zz::Handle<zz::GameObject> handle(lonely);
    rig.frame();
    EXPECT_FALSE(handle);
    const auto& lines = zz::Log::lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cannot find AIZombieStateMachine"), lines.end());
}

// Something between the camera and the bar hides the bar (its canvas goes off) when it is a
// wall on the occluders' layers; a body that moves does not, and the bar comes back once
// the way is clear.
TEST(UIZombieHealth, AWallBetweenTheCameraAndTheBarHidesIt) {
    enum class Between { Nothing, Wall, Body, WallOnAnotherLayer, WallWithNoOccluders };
    struct Case {
        const char* what;
        Between between;
        bool shown;
    };
    const Case cases[] = {
        {"nothing in between", Between::Nothing, true},
        {"a wall", Between::Wall, false},
        {"a body", Between::Body, true},
        {"a wall on a layer that does not hide", Between::WallOnAnotherLayer, true},
        {"a wall, no occluder layers", Between::WallWithNoOccluders, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarRig rig;
        auto* canvas = rig.barObject->addComponent<zz::Canvas>();
        canvas->setRenderMode(zz::RenderMode::WorldSpace);
        if (c.between == Between::WallWithNoOccluders) rig.bar->occluders = zz::LayerMask(0u);
        const int look = rig.bar->occlusionCheckFrames;
        rig.frames(look);
        ASSERT_TRUE(canvas->enabled());
        zz::GameObject* wall = nullptr;
        if (c.between != Between::Nothing) {
            const zz::Vector3 camera = zz::Camera::main()->transform().position();
            const zz::Vector3 bar = rig.barObject->transform().position();
            wall = rig.world.createGameObject("In Between");
            wall->transform().setPosition((camera + bar) * 0.5f);
            wall->addComponent<zz::BoxCollider>()->setSize({3.0f, 0.3f, 0.05f});
            if (c.between == Between::Body) wall->addComponent<zz::Rigidbody>()->setIsKinematic(true);
            if (c.between == Between::WallOnAnotherLayer) wall->setLayer(zz::Layers::nameToLayer("AI Body Part"));
        }
        rig.frames(look);
        EXPECT_EQ(canvas->enabled(), c.shown);
        if (!wall) continue;
        rig.world.destroy(wall);
        rig.frames(look + 1);
        EXPECT_TRUE(canvas->enabled()) << "the way clear again";
    }
}

namespace {

// The prefab's bar as the UI pass paints it (headless, asked to paint), with the zombie in
// front of the player or moved behind him.
struct SeenBarRig : PlayerZombieRig {
    SeenBarRig() {
        world.system<zz::UiSystem>().setPaintWithoutGpu(true);
        barObject = bone("Health Bar");
        bar = barObject->getComponent<UIZombieHealth>();
        canvas = barObject->getComponent<zz::Canvas>();
        frame();
    }
    // The red of the health bar's fill, as drawn in the last frame.
    std::vector<ImDrawVert> healthFill() {
        std::vector<ImDrawVert> out;
        const ImDrawData* d = world.system<zz::UiSystem>().drawData();
        const ImU32 red = zz::packColor(bar->healthSlider->fillColor());
        for (int i = 0; d && i < d->CmdListsCount; ++i)
            for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer)
                if (v.col == red) out.push_back(v);
        return out;
    }
    static std::pair<float, float> span(const std::vector<ImDrawVert>& vs) {
        float x0 = 1e9f, x1 = -1e9f;
        for (const ImDrawVert& v : vs) {
            x0 = std::min(x0, v.pos.x);
            x1 = std::max(x1, v.pos.x);
        }
        return {x0, x1};
    }
    void zombieAt(zz::Vector3 p) { group->transform().setPosition(p); }
    // Where a point of the bar (canvas units from its centre) is on the screen now.
    float screenX(float x, float y) {
        const glm::mat4& vp = *world.system<zz::MainView>().viewProjection();
        const glm::vec4 c = vp * glm::vec4(barObject->transform().transformPoint({x, y, 0.0f}), 1.0f);
        return (c.x / c.w * 0.5f + 0.5f) * world.system<zz::UiSystem>().screenSize().x;
    }
    // The screen span of the bar (10 units high) from `from` to `to`, left to right.
    std::pair<float, float> expected(float from, float to) {
        float lo = 1e9f, hi = -1e9f;
        for (float x : {from, to})
            for (float y : {-5.0f, 5.0f}) {
                lo = std::min(lo, screenX(x, y));
                hi = std::max(hi, screenX(x, y));
            }
        return {lo, hi};
    }
    float facing() const {
        const zz::Vector3 toCamera =
            zz::math::normalized(zz::Camera::main()->transform().position() - barObject->transform().position());
        return glm::dot(barObject->transform().forward(), toCamera);
    }
    zz::GameObject* barObject = nullptr;
    UIZombieHealth* bar = nullptr;
    zz::Canvas* canvas = nullptr;
};

const zz::Vector3 kInFront{0.0f, 0.0f, 1.3f};
const zz::Vector3 kBehind{0.0f, 0.0f, -3.0f};
const zz::Vector3 kBackAt{0.8f, 0.0f, 2.0f};  // in view again, turned otherwise

}  // namespace

// A bar out of view neither turns nor is drawn, yet the frame it comes into view it faces
// the camera and shows the health its zombie has now, however that changed meanwhile.
TEST(UIZombieHealth, ABarOutOfViewShowsTheNewHealthTheFrameItComesBack) {
    SeenBarRig rig;
    const auto full = SeenBarRig::span(rig.healthFill());
    ASSERT_GT(full.second - full.first, 10.0f) << "the full bar is drawn";
    const auto whole = rig.expected(-40.0f, 40.0f);  // the bar is 80 units wide
    EXPECT_NEAR(full.first, whole.first, 0.5f);
    EXPECT_NEAR(full.second, whole.second, 0.5f);
    EXPECT_GT(rig.facing(), 0.999f);

    rig.zombieAt(kBehind);
    rig.frame();
    EXPECT_TRUE(rig.healthFill().empty()) << "behind the player, not drawn";
    const zz::Quaternion turned = rig.barObject->transform().rotation();
    zz::Rigidbody* chest = rig.bone("Chest")->getComponent<zz::Rigidbody>();
    rig.zombie->TakeDamage(rig.zombie->transform().position(), {}, 30, chest, rig.character, 0);
    rig.frames(3);
    rig.zombie->setHealth(40);  // and a change no hit told the bar of
    rig.frames(3);
    EXPECT_TRUE(rig.healthFill().empty());
    EXPECT_EQ(rig.barObject->transform().rotation(), turned) << "no turning while nobody sees it";

    rig.zombieAt(kBackAt);
    rig.frame();
    const auto now = SeenBarRig::span(rig.healthFill());
    const auto part = rig.expected(-40.0f, -40.0f + 0.4f * 80.0f);  // 40 of 100
    EXPECT_NEAR(now.first, part.first, 0.5f);
    EXPECT_NEAR(now.second, part.second, 0.5f);
    EXPECT_GT(rig.facing(), 0.999f);
}

// A wall that came between while the bar was out of view hides it the frame it comes back,
// not some frames later; once the wall is gone it shows again.
TEST(UIZombieHealth, ABarComingBackBehindAWallStaysHidden) {
    SeenBarRig rig;
    ASSERT_FALSE(rig.healthFill().empty());
    const int look = rig.bar->occlusionCheckFrames;
    rig.zombieAt(kBehind);
    rig.frames(look);
    const zz::Vector3 camera = zz::Camera::main()->transform().position();
    zz::GameObject* wall = rig.world.createGameObject("Wall");
    wall->transform().setPosition((camera + rig.barObject->transform().position() + zz::Vector3(0, 0, 4.3f)) * 0.5f);
    wall->addComponent<zz::BoxCollider>()->setSize({3.0f, 3.0f, 0.05f});
    rig.frames(look);
    ASSERT_TRUE(rig.canvas->enabled()) << "out of view, nothing looked for the wall";

    rig.zombieAt(kInFront);
    rig.frame();
    EXPECT_FALSE(rig.canvas->enabled());
    EXPECT_TRUE(rig.healthFill().empty());

    rig.world.destroy(wall);
    rig.frames(look + 1);
    EXPECT_TRUE(rig.canvas->enabled());
    EXPECT_FALSE(rig.healthFill().empty());
}
