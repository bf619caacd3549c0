/*
 * Checks that a group object destroys itself, children included, a fixed 15 seconds after the
 * first OnDead message, and that repeated messages do not restart the countdown.
 */
#include "engine/core/World.h"
#include "game/ai/AIDisableOnDead.h"
#include <gtest/gtest.h>

TEST(AIDisableOnDead, TheGroupGoesFifteenSecondsAfterTheFirstOnDead) {
    zz::World world;
    world.makeCurrent();
    zz::GameObject* group = world.createGameObject("Zombie Group");
    group->addComponent<game::AIDisableOnDead>();
    zz::GameObject* zombie = world.createGameObject("Zombie", &group->transform());
    zz::Handle<zz::GameObject> groupHandle(group), zombieHandle(zombie);
    world.runFrame(0.02f);

    group->sendMessageUpwards("OnDead");
    int frames = 0;
    for (; frames < 50; ++frames) world.runFrame(0.02f);  // one second later the zombie dies again
    group->sendMessageUpwards("OnDead");
    // At 0.02 s a frame, 745 frames are 14.9 s and 752 are 15.04 s after the first message. A
    // timer restarted by a later one would still be running then.
    for (; frames < 745; ++frames) {
        world.runFrame(0.02f);
        if (groupHandle) groupHandle->sendMessage("OnDead");  // and keeps saying so every frame
    }
    EXPECT_TRUE(groupHandle) << "gone before 15 s";
    for (; frames < 752; ++frames) world.runFrame(0.02f);
    EXPECT_FALSE(groupHandle);
    EXPECT_FALSE(zombieHandle);
}
