#include "PlayerZombieRig.h"
#include <gtest/gtest.h>

using zombietest::PlayerZombieRig;

TEST(MeleeZoneTrigger, AZombieBodyEnteringAndLeavingReachTogglesInMeleeRange) {
    PlayerZombieRig rig({0.0f, 0.0f, 6.0f});
    rig.frames(3);
    // Its sensor sphere already overlaps the player's reach; that alone does not count.
    EXPECT_FALSE(rig.zombie->inMeleeRange());

    rig.group->transform().setPosition({0.0f, 0.0f, 1.0f});
    rig.frames(2);
    EXPECT_TRUE(rig.zombie->inMeleeRange());

    rig.group->transform().setPosition({0.0f, 0.0f, 6.0f});
    rig.frames(2);
    EXPECT_FALSE(rig.zombie->inMeleeRange());

    // Reach goes all round the player: a zombie at his side is as close as one in front.
    rig.group->transform().setPosition({1.0f, 0.0f, 0.0f});
    rig.frames(2);
    EXPECT_TRUE(rig.zombie->inMeleeRange());
}
