// The legacy clip player on a gun-like object: timing, wrap modes, cross-fades, queues, events.
#include "AnimationTestRig.h"
#include "engine/animation/Animation.h"
#include "engine/core/Fields.h"
#include <gtest/gtest.h>

using namespace animtest;
using zz::Animation;
using zz::Vector3;

namespace {

// Tolerance for sampled poses, weights and times that are not exact in binary, such as 0.4 -
// 0.125.
constexpr float kNear = 1e-4f;

// A weapon part whose case ejection is a routine started by name from the fire clip's event.
class ShellEjector : public zz::Behaviour {
    ZZ_COMPONENT(ShellEjector, zz::Behaviour)
    int ejected = 0;
    // The wait comes from the event's float argument. The count rises only after the wait, so a
    // test can tell a routine that has started from one that has finished.
    zz::Routine ejectshell(float waitTime) {
        co_await zz::waitForSeconds(waitTime);
        ++ejected;
    }
};
// Registers the routine under the name the clip event carries, which is how the event reaches it.
ZZ_DEFINE_COMPONENT(ShellEjector) { type.routine("ejectshell", &ShellEjector::ejectshell); }

// Uses EXPECT because ASSERT returns without a value and so works only in void functions. A failed
// load is therefore reported here, and the empty pointer is still returned.
std::shared_ptr<zz::AnimationClip> clip(const char* name) {
    useTestContent();
    std::string error;
    auto c = zz::Assets::load<zz::AnimationClip>(std::string("animation/test/") + name, &error);
    EXPECT_TRUE(c) << error;
    return c;
}

class ClipPlayer : public ::testing::Test {
protected:
    // Runs before each test on a fresh world, which owns the objects and components behind these
    // raw pointers. Automatic play is switched off so that each test decides what starts and when.
    void SetUp() override {
        gun = world.createGameObject("Gun");
        slide = world.createGameObject("Slide", &gun->transform());
        recorder = gun->addComponent<EventRecorder>();
        player = gun->addComponent<Animation>();
        player->setPlayAutomatically(false);
        player->addClip(clip("fire.clip.json"));
        player->addClip(clip("gunidle.clip.json"));
        player->addClip(clip("draw.clip.json"));
    }
    // Most tests step by 0.0625, 0.125 or 0.25, which are exact in binary, so the summed times
    // land exactly on boundaries such as 0.5.
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.runFrame(dt);
    }

    zz::World world;
    zz::GameObject* gun = nullptr;
    zz::GameObject* slide = nullptr;
    EventRecorder* recorder = nullptr;
    Animation* player = nullptr;
};

// Eight steps of 0.0625 make up the clip's 0.5 s. The event at 0.1 falls between the first step
// and the second (0.125), and must not fire again at the end.
TEST_F(ClipPlayer, AOnceClipPlaysForItsLengthFiresItsEventAndStops) {
    ASSERT_TRUE(player->play("Fire"));
    EXPECT_FLOAT_EQ(player->state("Fire")->length(), 0.5f);
    frames(1, 0.0625f);
    EXPECT_TRUE(recorder->received.empty());
    EXPECT_LT(gun->transform().localPosition().z, -0.05f);  // kicked back
    frames(1, 0.0625f);  // crosses 0.1
    // The recorder formats the float with std::to_string, which writes six decimals, hence
    // 0.100000.
    EXPECT_EQ(recorder->received, std::vector<std::string>{"ejectshell 0.100000"});
    frames(5, 0.0625f);  // 0.4375
    EXPECT_TRUE(player->isPlaying("Fire"));
    EXPECT_TRUE(player->isPlaying());
    frames(1, 0.0625f);  // 0.5: the end
    EXPECT_FALSE(player->isPlaying("Fire"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(gun->transform().localPosition().z, 0.0f, kNear);  // left at the last frame
    EXPECT_NEAR(slide->transform().localPosition().z, 0.0f, kNear);
    EXPECT_EQ(recorder->received.size(), 1u);
}

TEST_F(ClipPlayer, AnEventStartsARoutineOfThatName) {
    auto* ejector = gun->addComponent<ShellEjector>();
    player->play("Fire");
    frames(2, 0.0625f);  // the event at 0.1 starts the routine, which waits 0.1 s
    EXPECT_EQ(ejector->ejected, 0);
    // The routine starts in the second frame. One more frame adds 0.0625, short of its 0.1 s wait,
    // and two add 0.125.
    frames(2, 0.0625f);
    EXPECT_EQ(ejector->ejected, 1);
    EXPECT_EQ(recorder->received.size(), 1u);  // the receiver of the same name ran too
}

TEST_F(ClipPlayer, PlayRestartsAndStopsTheOthers) {
    player->play("GunIdle");
    frames(3, 0.125f);
    player->play("Fire");
    EXPECT_FALSE(player->isPlaying("GunIdle"));
    frames(2, 0.125f);
    player->play("Fire");
    EXPECT_FLOAT_EQ(player->state("Fire")->time(), 0.0f);
    // An unknown name makes play return false and leaves the running clip alone.
    EXPECT_FALSE(player->play("NoSuchClip"));
    EXPECT_TRUE(player->isPlaying("Fire"));
}

TEST_F(ClipPlayer, SpeedZeroFreezesTheClipWithoutStoppingIt) {
    player->play("Fire");
    frames(1, 0.125f);
    player->state("Fire")->setSpeed(0.0f);
    const float z = gun->transform().localPosition().z;
    // At normal speed these 2.5 s would run far past the clip's end.
    frames(20, 0.125f);
    EXPECT_TRUE(player->isPlaying("Fire"));
    EXPECT_FLOAT_EQ(player->state("Fire")->time(), 0.125f);
    EXPECT_FLOAT_EQ(gun->transform().localPosition().z, z);
}

TEST_F(ClipPlayer, NegativeSpeedPlaysBackwardsFromTheEnd) {
    // Set before play, which starts a clip of negative speed at its end, here 0.4. Three steps of
    // 0.125 leave 0.025, and the fourth passes 0 and stops it. The events fire in reverse order on
    // the way.
    player->state("Draw")->setSpeed(-1.0f);
    player->play("Draw");
    EXPECT_FLOAT_EQ(player->state("Draw")->time(), 0.4f);
    frames(1, 0.125f);
    EXPECT_NEAR(player->state("Draw")->time(), 0.275f, kNear);
    EXPECT_EQ(recorder->received, std::vector<std::string>{"DrawFinished"});
    frames(2, 0.125f);
    EXPECT_TRUE(player->isPlaying("Draw"));
    frames(1, 0.125f);
    EXPECT_FALSE(player->isPlaying("Draw"));
    EXPECT_NEAR(gun->transform().localPosition().y, -0.3f, kNear);  // the first frame: put away
    const std::vector<std::string> expected = {"DrawFinished", "DrawStarted"};
    EXPECT_EQ(recorder->received, expected);
}

// Twenty steps of 0.25 give 5.0. The state's time is not wrapped: with a length of 2 the pose is
// the one at 5 - 2 * 2 = 1.
TEST_F(ClipPlayer, LoopingClipKeepsPlayingAndItsTimeRunsOn) {
    player->play("GunIdle");
    frames(20, 0.25f);
    EXPECT_TRUE(player->isPlaying("GunIdle"));
    EXPECT_FLOAT_EQ(player->state("GunIdle")->time(), 5.0f);
    EXPECT_NEAR(gun->transform().localPosition().y, 0.01f, kNear);  // a second into its third loop
}

TEST_F(ClipPlayer, WrapModeOnTheStateOverridesTheClip) {
    player->state("Fire")->setWrapMode(zz::WrapMode::Loop);
    player->play("Fire");
    // 0.75 s of a 0.5 s clip passes the event at 0.1 and again at 0.6.
    frames(6, 0.125f);
    EXPECT_TRUE(player->isPlaying("Fire"));
    EXPECT_EQ(recorder->received.size(), 2u);  // its event once per loop
    player->state("GunIdle")->setWrapMode(zz::WrapMode::ClampForever);
    player->play("GunIdle");
    // 3 s is past the idle clip's 2 s, yet a clip clamped forever still counts as playing.
    frames(12, 0.25f);
    EXPECT_TRUE(player->isPlaying("GunIdle"));
}

// Two steps cover 0.125 of the 0.25 s fade, so both weights are half. When the fade completes,
// Fire has reached only 0.3125 of its 0.5 s, so it is the fade that stops it and not its own end.
TEST_F(ClipPlayer, CrossFadeBlendsBothThenStopsTheOldClip) {
    player->play("Fire");
    frames(1, 0.0625f);
    player->crossFade("GunIdle", 0.25f);
    frames(2, 0.0625f);
    EXPECT_TRUE(player->isPlaying("Fire"));
    EXPECT_TRUE(player->isPlaying("GunIdle"));
    EXPECT_NEAR(player->state("GunIdle")->weight(), 0.5f, kNear);
    EXPECT_NEAR(player->state("Fire")->weight(), 0.5f, kNear);
    frames(2, 0.0625f);
    EXPECT_FALSE(player->isPlaying("Fire"));
    EXPECT_TRUE(player->isPlaying("GunIdle"));
}

TEST_F(ClipPlayer, QueuedClipsStartWhenThePlayingOnesFinish) {
    player->play("Fire");
    player->playQueued("GunIdle");
    frames(7, 0.0625f);  // 0.4375
    EXPECT_FALSE(player->isPlaying("GunIdle"));
    frames(1, 0.0625f);
    EXPECT_FALSE(player->isPlaying("Fire"));
    EXPECT_TRUE(player->isPlaying("GunIdle"));
}

// The fade starts once the time left equals its length: 0.5 - 0.125 = 0.375, the sixth step.
TEST_F(ClipPlayer, QueuedCrossFadeStartsItsFadeBeforeTheEnd) {
    player->play("Fire");
    player->crossFadeQueued("GunIdle", 0.125f);
    frames(5, 0.0625f);  // 0.3125: 0.1875 left
    EXPECT_FALSE(player->isPlaying("GunIdle"));
    frames(1, 0.0625f);  // 0.375: 0.125 left, the fade begins
    EXPECT_TRUE(player->isPlaying("GunIdle"));
    EXPECT_TRUE(player->isPlaying("Fire"));
    frames(2, 0.0625f);
    EXPECT_FALSE(player->isPlaying("Fire"));
    EXPECT_TRUE(player->isPlaying("GunIdle"));
}

TEST_F(ClipPlayer, StopAllOrOne) {
    player->play("GunIdle");
    player->crossFade("Fire", 0.5f);
    player->stop("GunIdle");
    EXPECT_FALSE(player->isPlaying("GunIdle"));
    EXPECT_TRUE(player->isPlaying("Fire"));
    player->playQueued("Draw");
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // 1.25 s is long enough for a queued clip to have started, had the queue survived the stop.
    frames(10, 0.125f);
    EXPECT_FALSE(player->isPlaying());  // the queue went with them
}

TEST_F(ClipPlayer, TheDefaultClipPlaysWhenEnabledIfAsked) {
    zz::GameObject* door = world.createGameObject("Door");
    // Kept inactive while the component is added and given its clip, so that enabling it happens
    // with the clip already in place.
    door->setActive(false);
    auto* doorPlayer = door->addComponent<Animation>();
    doorPlayer->setClip(clip("gunidle.clip.json"));
    door->setActive(true);
    EXPECT_TRUE(doorPlayer->isPlaying("GunIdle"));
    EXPECT_FLOAT_EQ(doorPlayer->clip()->length, 2.0f);
}

}  // namespace
