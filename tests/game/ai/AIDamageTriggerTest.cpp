#include "PlayerZombieRig.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/ai/AIDamageTrigger.h"
#include <gtest/gtest.h>

using zombietest::PlayerZombieRig;

namespace {

// Counts the physics steps in which the player stays inside the volume it sits on, so a test
// can tell "no damage" from "no contact".
class ContactProbe : public zz::Behaviour {
    ZZ_COMPONENT(ContactProbe, zz::Behaviour)
    int stays = 0;

protected:
    void onTriggerStay(zz::Collider& other) override {
        if (other.compareTag("Player")) ++stays;
    }
};
ZZ_DEFINE_COMPONENT(ContactProbe) {}

struct Striking : PlayerZombieRig {
    explicit Striking(bool withRegistry = true) : PlayerZombieRig({0.0f, 0.0f, 1.3f}, withRegistry) {
        // The prefab's own hand triggers stay out of it: only this test's volume strikes.
        for (auto* own : zombieObject->getComponentsInChildren<game::AIDamageTrigger>()) own->setEnabled(false);
        // A generous volume on the right hand, so that it touches the player however the
        // hand hangs, also when the body falls as a ragdoll.
        zz::GameObject* volume = world.createGameObject("Damage Trigger", &bone("RightHand")->transform());
        auto* sphere = volume->addComponent<zz::SphereCollider>();
        sphere->setIsTrigger(true);
        sphere->setRadius(1.5f);
        trigger = volume->addComponent<game::AIDamageTrigger>();
        zombietest::setField(*trigger, "_parameter", "Attack Strike");
        zombietest::setField(*trigger, "_damageAmount", 20.0f);
        probe = volume->addComponent<ContactProbe>();
        frame();
    }
    void hold(float strike, int steps) {
        for (int i = 0; i < steps; ++i) {
            animator()->setFloat("Attack Strike", strike);
            frame();
        }
    }
    int particles() const { return registry ? registry->bloodParticles()->particleCount() : 0; }

    game::AIDamageTrigger* trigger = nullptr;
    ContactProbe* probe = nullptr;
};

}  // namespace

TEST(AIDamageTrigger, HoldingTheStrikeForHalfASecondAtTwentyTakesAboutTen) {
    Striking rig;
    const int before = rig.particles();
    rig.hold(0.95f, 25);
    ASSERT_GE(rig.probe->stays, 24);
    EXPECT_NEAR(rig.character->Health(), 100.0f - 20.0f * 0.02f * rig.probe->stays, 1e-3f);
    EXPECT_NEAR(rig.character->Health(), 90.0f, 0.5f);
    // One burst of ten particles per physics step of contact.
    EXPECT_EQ(rig.particles() - before, 10 * rig.probe->stays);
}

TEST(AIDamageTrigger, AStrikeOfExactlyPointNineHurtsNobody) {
    Striking rig;
    rig.hold(0.9f, 25);
    ASSERT_GE(rig.probe->stays, 24);
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
    EXPECT_EQ(rig.particles(), 0);
}

TEST(AIDamageTrigger, AZombieLyingAsARagdollHurtsNobody) {
    Striking rig;
    zz::Rigidbody* hips = rig.bone("Hips")->getComponent<zz::Rigidbody>();
    rig.zombie->TakeDamage(hips->transform().position(), zz::Vector3(0.0f), 1, hips, rig.character, 0);
    ASSERT_TRUE(rig.zombie->isRagdoll());
    const int staysBefore = rig.probe->stays;
    rig.hold(0.95f, 25);
    ASSERT_GT(rig.probe->stays, staysBefore);
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
}

TEST(AIDamageTrigger, WithoutARegistryItNeitherHurtsNorBleeds) {
    Striking rig(false);
    rig.hold(0.95f, 10);
    ASSERT_GE(rig.probe->stays, 9);
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
}

TEST(AIDamageTrigger, OnlyThePlayerIsHurt) {
    Striking rig;
    rig.player->setTag("Untagged");
    rig.hold(0.95f, 10);
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
    EXPECT_EQ(rig.particles(), 0);
}
