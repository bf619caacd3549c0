// The melee weapon's damage volume against a real zombie: armed only once the player attacks.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/WeaponDamage.h"
#include <gtest/gtest.h>

namespace {

using zombietest::PlayerZombieRig;

// A blade's volume swept through the zombie's head and out again.
struct Blade {
    zz::GameObject* object;
    explicit Blade(zz::World& world) {
        object = world.createGameObject("Blade");
        // Parked high above the scene, so the volume touches nothing until a test sweeps it.
        object->transform().setPosition({0.0f, 5.0f, 0.0f});
        auto* volume = object->addComponent<zz::SphereCollider>();
        // Small enough to meet the top of the head without reaching the parts around it, which
        // would add hits of their own.
        volume->setRadius(0.05f);
        volume->setIsTrigger(true);
        // A kinematic body lets the test place the volume through its transform while physics
        // still reports its trigger contacts; gravity and collisions do not move it.
        object->addComponent<zz::Rigidbody>()->setIsKinematic(true);
        object->addComponent<game::WeaponDamage>();
    }
    // Holds the volume at the point for three frames and then lifts it 3 units for three more. The
    // way out matters: a volume that stayed inside would not enter again on the next sweep.
    void sweep(PlayerZombieRig& rig, const zz::Vector3& through) {
        object->transform().setPosition(through);
        rig.frames(3);
        object->transform().setPosition(through + zz::Vector3(0.0f, 3.0f, 0.0f));
        rig.frames(3);
    }
};

TEST(WeaponDamage, HurtsABodyPartOnEachEntryOnlyOnceThePlayerAttacks) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    Blade blade(rig.world);
    // The top of the head, clear of the neck and the chest.
    const zz::Vector3 head = rig.bone("Head")->transform().position() + zz::Vector3(0.0f, 0.08f, 0.0f);
    blade.sweep(rig, head);
    EXPECT_EQ(rig.zombie->health(), 100) << "not armed before an attack";
    // Being unarmed means that the collider itself is off, so the sweep could not produce a
    // contact at all.
    EXPECT_FALSE(blade.object->getComponent<zz::SphereCollider>()->enabled());

    rig.character->Attack();
    // Attack() alone is not checked for its effect; the volume is expected to be on once the next
    // frame has run.
    rig.frame();
    EXPECT_TRUE(blade.object->getComponent<zz::SphereCollider>()->enabled());
    blade.sweep(rig, head);
    // Each entry costs 5 health. The volume stayed inside for three frames, yet the health goes
    // from 100 to 95 and not to 85.
    EXPECT_EQ(rig.zombie->health(), 95);
    blade.sweep(rig, head);
    EXPECT_EQ(rig.zombie->health(), 90) << "once per entry";
}

TEST(WeaponDamage, AContactWithAnUnregisteredBodyPartChangesNothing) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    Blade blade(rig.world);
    rig.character->Attack();
    zz::GameObject* stray = rig.world.createGameObject("Stray Part");
    // On the body part layer, so the blade can treat the contact as one with a zombie, although no
    // zombie has this collider among its parts.
    stray->setLayer(zz::Layers::nameToLayer("AI Body Part"));
    // About 3.6 units from the zombie on the ground plane, so the sweep meets the stray part
    // alone.
    stray->transform().setPosition({3.0f, 1.0f, 0.0f});
    stray->addComponent<zz::SphereCollider>()->setRadius(0.2f);
    stray->addComponent<zz::Rigidbody>()->setIsKinematic(true);
    // One frame lets the attack arm the blade before the sweep, so that an unchanged health is not
    // merely due to a blade that was still off.
    rig.frame();
    blade.sweep(rig, stray->transform().position());
    EXPECT_EQ(rig.zombie->health(), 100);
}

}  // namespace
