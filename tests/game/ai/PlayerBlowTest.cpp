#include "PlayerZombieRig.h"
#include "game/core/InputButtonCall.h"
#include <gtest/gtest.h>

using zombietest::PlayerZombieRig;

// The centre-of-screen blow of the character manager reaches the zombie in front of the player.
TEST(CharacterManagerBlow, TheCentreBlowGivesTheZombieInSightNinetyFive) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    rig.character->DoDamage(0);
    EXPECT_EQ(rig.zombie->health(), 5);
}

TEST(CharacterManagerBlow, AStruckBodyPartOfNoRegisteredZombieIsIgnored) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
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

TEST(CharacterManagerBlow, FireOneBoundToTheBlowHitsTheZombieOncePerPress) {
    PlayerZombieRig rig({0.0f, 0.0f, 2.0f});
    auto* binding = rig.world.createGameObject("Fire Binding")->addComponent<game::InputButtonCall>();
    zz::UiCall call;
    call.target = rig.player;
    call.component = "CharacterManager";
    call.method = "DoDamage";
    call.argument = "int";
    binding->onPress.push_back(call);
    rig.frame();
    // The zombie stands hunched with its head below eye level: look down about 8 degrees, at
    // its head and chest.
    rig.input().setAxis("Mouse Y", -4.0f);
    rig.frame();
    rig.input().setAxis("Mouse Y", 0.0f);
    rig.frame();

    rig.input().setButton("Fire1", true);
    rig.frames(5);  // held: one blow only
    EXPECT_EQ(rig.zombie->health(), 5);
    rig.input().setButton("Fire1", false);
    rig.frame();

    zz::Time::setTimeScale(0.0f);  // the game-over screen stops time: no more blows
    rig.press("Fire1");
    EXPECT_EQ(rig.zombie->health(), 5);
    zz::Time::setTimeScale(1.0f);
    rig.frames(100);  // the hit reaction plays out and the head is back in the line of sight
    rig.press("Fire1");
    EXPECT_EQ(rig.zombie->health(), 0);
}
