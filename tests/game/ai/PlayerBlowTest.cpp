#include "ZombieRig.h"
#include <gtest/gtest.h>

using zombietest::ZombieRig;

// The centre-of-screen blow of the character manager reaches the zombie in front of the player.
TEST(CharacterManagerBlow, TheCentreBlowGivesTheZombieInSightNinetyFive) {
    ZombieRig rig({0.0f, 0.0f, 2.0f});
    rig.character->DoDamage(0);
    EXPECT_EQ(rig.zombie->health(), 5);
}

TEST(CharacterManagerBlow, AStruckBodyPartOfNoRegisteredZombieIsIgnored) {
    ZombieRig rig({0.0f, 0.0f, 2.0f});
    zz::GameObject* crate = rig.world.createGameObject("Crate");
    crate->setLayer(zz::Layers::nameToLayer("AI Body Part"));
    crate->transform().setPosition({0.0f, 1.6f, 1.0f});
    crate->addComponent<zz::BoxCollider>()->setSize({1.0f, 1.0f, 0.2f});
    crate->addComponent<zz::Rigidbody>()->setIsKinematic(true);
    rig.frame();
    rig.character->DoDamage(0);
    rig.character->DoDamage(crate, 30);
    EXPECT_EQ(rig.zombie->health(), 100);
}
