#include "PlayerZombieRig.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/ai/UIZombieHealth.h"
#include <algorithm>
#include <gtest/gtest.h>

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
