/*
 * Checks how the blood amount on the camera changes as frames pass. Each test builds its own
 * BloodWorld, whose first frame has no length, so the start-up happens without any fading. The
 * expected values follow from the default rate of 0.05 a second, applied until the amount meets
 * the floor.
 */
#include "engine/core/World.h"
#include "game/core/CameraBloodEffect.h"
#include <gtest/gtest.h>

using game::CameraBloodEffect;

namespace {

struct BloodWorld {
    BloodWorld() {
        world.makeCurrent();
        blood = world.createGameObject("Main Camera")->addComponent<CameraBloodEffect>();
        world.runFrame(0.0f);  // start-up
    }
    void run(float seconds, float frame = 0.02f) {
        // Adding a half rounds to the nearest whole number of frames, so a quotient just under 250
        // for 5 s at 0.02 s still runs 250.
        for (int i = 0, n = static_cast<int>(seconds / frame + 0.5f); i < n; ++i) world.runFrame(frame);
    }
    zz::World world;
    CameraBloodEffect* blood;
};

}  // namespace

TEST(CameraBloodEffect, DefaultsAreNoBloodFadingAtFivePercentASecond) {
    BloodWorld w;
    EXPECT_FLOAT_EQ(w.blood->bloodAmount(), 0.0f);
    EXPECT_FLOAT_EQ(w.blood->minBloodAmount(), 0.0f);
    EXPECT_TRUE(w.blood->autoFade());
    EXPECT_FLOAT_EQ(w.blood->fadeSpeed(), 0.05f);
}

TEST(CameraBloodEffect, FadesByTheRateDownToTheFloor) {
    BloodWorld w;
    w.blood->setBloodAmount(0.5f);
    w.run(5.0f);
    EXPECT_NEAR(w.blood->bloodAmount(), 0.25f, 1e-4f);
    w.run(5.0f);
    EXPECT_NEAR(w.blood->bloodAmount(), 0.0f, 1e-4f);
    w.run(1.0f);
    EXPECT_FLOAT_EQ(w.blood->bloodAmount(), 0.0f);  // never below the floor
}

TEST(CameraBloodEffect, StopsAtARaisedFloor) {
    BloodWorld w;
    w.blood->setBloodAmount(0.5f);
    w.blood->setMinBloodAmount(0.4f);
    // Unhindered, five seconds would bring 0.5 down to 0.25; the floor of 0.4 is met after two.
    w.run(5.0f);
    EXPECT_FLOAT_EQ(w.blood->bloodAmount(), 0.4f);
}

TEST(CameraBloodEffect, StaysWhenAutoFadeIsOff) {
    BloodWorld w;
    w.blood->setBloodAmount(0.5f);
    w.blood->setAutoFade(false);
    w.run(5.0f);
    EXPECT_FLOAT_EQ(w.blood->bloodAmount(), 0.5f);
}

TEST(CameraBloodEffect, AFloorAboveTheAmountLiftsItOnTheNextFrame) {
    BloodWorld w;
    w.blood->setBloodAmount(0.1f);
    w.blood->setMinBloodAmount(0.6f);
    w.world.runFrame(0.02f);
    EXPECT_FLOAT_EQ(w.blood->bloodAmount(), 0.6f);
}

TEST(CameraBloodEffect, DoesNotFadeWhileTimeIsStopped) {
    BloodWorld w;
    w.blood->setBloodAmount(0.5f);
    // Frames still run, but with no game time in them there is nothing to fade by.
    zz::Time::setTimeScale(0.0f);
    w.run(2.0f);
    EXPECT_FLOAT_EQ(w.blood->bloodAmount(), 0.5f);
}
