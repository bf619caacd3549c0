/*
 * Checks the player's health from the blow that lowers it to what the HUD, the blood overlay and
 * the sound sources then show. Tests that need a player build their own PlayerRig, then set the
 * health directly or let a DamageEveryStep object hurt the player from the physics step. A frame
 * is run before most results are read, because the clamping and the displays follow the health in
 * the frame after it changes. The hurt sounds and the regeneration switch are set through the
 * type's field list.
 */
#include "PlayerRig.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/BulletBar.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "game/core/CameraBloodEffect.h"
#include "game/core/MyUIManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "tests/TestName.h"
#include <gtest/gtest.h>
#include <set>
#include <vector>

using game::CharacterManager;
using playertest::PlayerRig;

namespace {

// Stands in for a zombie's damage trigger: hurts the player at a rate in every physics step.
class DamageEveryStep : public zz::Behaviour {
    ZZ_COMPONENT(DamageEveryStep, zz::Behaviour)
    float rate = 0.0f;
    // Counts down to zero and then the damage stops, so a test fixes the total in advance: rate x
    // 0.02 s x steps.
    int stepsLeft = 0;

protected:
    void fixedUpdate() override {
        if (stepsLeft <= 0) return;
        --stepsLeft;
        // Looked up in every step instead of being kept, and skipped when there is no player. The
        // argument is a rate per second, not an amount: 20 takes 0.4 in a step of 0.02 s.
        if (CharacterManager* c = CharacterManager::instance()) c->TakeDamage(rate);
    }
};
ZZ_DEFINE_COMPONENT(DamageEveryStep) {}

game::CameraBloodEffect* blood(PlayerRig& rig) {
    return rig.child("Main Camera")->getComponent<game::CameraBloodEffect>();
}
std::string barText(PlayerRig& rig) { return rig.child("HUD/Health Bar/Health Text")->getComponent<zz::Text>()->text(); }

}  // namespace

TEST(CharacterManager, RegistersThePlayerUnderItsCollider) {
    PlayerRig rig;
    zz::Collider* collider = rig.player->getComponent<zz::Collider>();
    ASSERT_NE(collider, nullptr);
    // The registry's key is the instance id of the collider, not that of the player object or of
    // the character component.
    const game::PlayerInfo* info = rig.registry->GetPlayerInfo(collider->instanceId());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->characterManager.get(), rig.character);
    EXPECT_EQ(info->collider.get(), collider);
    EXPECT_NE(info->camera.get(), nullptr);
    EXPECT_NE(info->meleeTrigger.get(), nullptr);
    EXPECT_EQ(CharacterManager::instance(), rig.character);
}

TEST(CharacterManager, StartsWithoutARegistry) {
    // The argument leaves the registry out; the character must still start with full health and
    // become the current instance.
    PlayerRig rig(false);
    EXPECT_EQ(game::GameSceneManager::instance(), nullptr);
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
    EXPECT_EQ(CharacterManager::instance(), rig.character);
    // Its blows reach no zombie then: CharacterManagerBlow.WithoutARegistryTheBlowReachesNoZombie.
}

TEST(CharacterManager, DamageAtARateOverOnePhysicsStepAndTheBloodItLeaves) {
    PlayerRig rig;
    auto* source = rig.world.createGameObject("Zombie Hand")->addComponent<DamageEveryStep>();
    source->rate = 20.0f;
    source->stepsLeft = 1;
    rig.frame();
    EXPECT_NEAR(rig.character->Health(), 99.6f, 1e-4f);
    // min((1 - 0.996) + 0.15, 0.5), less this frame's fade of 0.05 x 0.02
    EXPECT_NEAR(blood(rig)->bloodAmount(), 0.154f - 0.001f, 1e-4f);
    // A blow the player survives leaves the floor at zero, so its blood can fade away completely.
    EXPECT_FLOAT_EQ(blood(rig)->minBloodAmount(), 0.0f);
}

namespace {
// The hurt source heard through the loopback device: each frame mixes its own length of sound,
// so a voice plays on at the game's pace.
struct HurtListener {
    PlayerRig& rig;
    zz::AudioSource* hurts;
    explicit HurtListener(PlayerRig& r) : rig(r) {
        rig.world.system<zz::Audio>().setOutput(zz::AudioOutput::Loopback);
        hurts = rig.child("Hurt Source")->getComponent<zz::AudioSource>();
    }
    void frame() {
        rig.frame();
        zz::Audio& audio = rig.world.system<zz::Audio>();
        // Two floats for each sample frame, left and right: at 48000 samples a second, 0.02 s is
        // 960 sample frames and 1920 floats. The call below takes the number of sample frames,
        // hence the division by two.
        std::vector<float> out(static_cast<size_t>(PlayerRig::kFrame * audio.device().sampleRate()) * 2);
        audio.renderSamples(out.data(), static_cast<int>(out.size() / 2));
    }
};

// Replaces the character's hurt sounds by way of its field list, as JSON asset names. It returns
// void because ASSERT_NE leaves the function with a plain return.
void setHurtClips(PlayerRig& rig, const std::vector<std::shared_ptr<zz::AudioClip>>& clips) {
    nlohmann::json names = nlohmann::json::array();
    for (size_t i = 0; i < clips.size(); ++i) {
        const std::string name = "test hurt " + std::to_string(i);
        // The clip must be registered under its name before the field is read, as the field is
        // given only the name.
        zz::Assets::add(name, clips[i]);
        names.push_back(name);
    }
    const zz::FieldInfo* f = rig.character->type().findField("HurtsSounds");
    ASSERT_NE(f, nullptr);
    zz::LoadContext ctx;
    f->read(*rig.character, names, ctx);
}
}  // namespace

// A blow hurts in every physics step; the cry it starts plays to its end instead of starting
// over each step, and the next blow after it picks a cry anew, any of them.
TEST(CharacterManager, AHurtCryPlaysToItsEndAndEachCryIsDrawnFromTheWholeList) {
    PlayerRig rig;
    HurtListener ear(rig);
    const std::vector<std::shared_ptr<zz::AudioClip>> cries = {
        zz::AudioClip::tone(300.0f, 0.3f), zz::AudioClip::tone(400.0f, 0.3f), zz::AudioClip::tone(500.0f, 0.3f)};
    setHurtClips(rig, cries);
    auto* hand = rig.world.createGameObject("Zombie Hand")->addComponent<DamageEveryStep>();
    // Kept low so that all fifty steps of this test take about one point of health; a death would
    // stop time and mute the sound.
    hand->rate = 1.0f;
    hand->stepsLeft = 10;
    // Ten frames are 0.2 s, less than the 0.3 s of a cry. One that started over in each step would
    // be only about a frame in, far below the 0.15 s asked for.
    for (int f = 0; f < 10; ++f) ear.frame();
    ASSERT_TRUE(ear.hurts->isPlaying());
    EXPECT_GT(ear.hurts->time(), 0.15f);  // ten steps into the blow, still the first cry

    std::set<const zz::AudioClip*> heard;
    // With three cries drawn evenly, the chance that forty draws miss one of them is about 3 x
    // (2/3)^40, less than one in a million.
    for (int blow = 0; blow < 40; ++blow) {
        while (ear.hurts->isPlaying()) ear.frame();
        // The last cry has ended by now, which matters because a blow during a cry starts no new
        // one. A single step then gives exactly one draw.
        hand->stepsLeft = 1;
        ear.frame();
        heard.insert(ear.hurts->clip().get());
    }
    EXPECT_EQ(heard.size(), cries.size());
}

TEST(CharacterManager, HalfASecondAtTwentyASecondTakesTen) {
    PlayerRig rig;
    auto* source = rig.world.createGameObject("Zombie Hand")->addComponent<DamageEveryStep>();
    source->rate = 20.0f;
    // 25 steps of 0.02 s are the half second, at 0.4 points each. The five frames left over show
    // that nothing more is taken, and they fade the blood by only 0.001 each.
    source->stepsLeft = 25;
    rig.frames(30);
    EXPECT_NEAR(rig.character->Health(), 90.0f, 1e-3f);
    // The flash grows with the damage already taken and never exceeds 0.5.
    EXPECT_GT(blood(rig)->bloodAmount(), 0.2f);
    EXPECT_LE(blood(rig)->bloodAmount(), 0.5f);
}

TEST(CharacterManager, TakeDamageNeverGoesBelowZeroAndZeroMeansGameOver) {
    PlayerRig rig;
    auto* source = rig.world.createGameObject("Zombie Hand")->addComponent<DamageEveryStep>();
    // One step at this rate would take 20000 points, far more than the player has.
    source->rate = 1e6f;
    source->stepsLeft = 1;
    rig.frame();
    EXPECT_FLOAT_EQ(rig.character->Health(), 0.0f);
    EXPECT_FLOAT_EQ(blood(rig)->bloodAmount(), 1.0f);  // Die: full blood that does not fade
    // The floor rises together with the amount; with the floor at zero, the automatic fade would
    // clear the screen again.
    EXPECT_FLOAT_EQ(blood(rig)->minBloodAmount(), 1.0f);
    EXPECT_TRUE(rig.child("HUD/Game Over Panel")->activeSelf());
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 0.0f);
    EXPECT_EQ(barText(rig), "0%");
}

// A health value set from outside, and what the health, the bar's text and the game over panel
// must be one frame later.
struct ClampCase {
    float health;
    float after;
    const char* text;
    bool gameOver;
};

class CharacterManagerClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(CharacterManagerClamp, TheNextFrameClampsHealth) {
    const ClampCase& c = GetParam();
    PlayerRig rig;
    rig.character->setHealth(c.health);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.character->Health(), c.after);
    EXPECT_EQ(barText(rig), c.text);
    EXPECT_EQ(rig.child("HUD/Game Over Panel")->activeSelf(), c.gameOver);
}

// The two halves belong together: 62.5 goes down to 62 and 63.5 up to 64, so neither cutting off
// nor rounding halves up would pass both.
INSTANTIATE_TEST_SUITE_P(Health, CharacterManagerClamp,
                         ::testing::Values(ClampCase{150.0f, 100.0f, "100%", false},
                                           ClampCase{-3.0f, 0.0f, "0%", true},
                                           ClampCase{37.4f, 37.4f, "37%", false},
                                           ClampCase{62.5f, 62.5f, "62%", false},  // halves to even
                                           ClampCase{63.5f, 63.5f, "64%", false}),
                         [](const auto& info) { return "Health" + zztest::num(info.param.health); });

struct BandCase {
    float health;
    float speed;  // negative: left as it was
};

class HeartBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(HeartBands, PulseSpeedByHealth) {
    EXPECT_FLOAT_EQ(CharacterManager::HeartPulseSpeed(GetParam().health), GetParam().speed) << GetParam().health;
}

// The bands leave out their edges: 89.9 and 70.1 pulse at 1.5, while 90 and 70 belong to no band
// and give -1. Speed 1 is for exactly 100, so 99.9 down to 90 is a gap as well, and so is
// everything tested above 100 or at zero and below.
INSTANTIATE_TEST_SUITE_P(Icon, HeartBands,
                         ::testing::Values(BandCase{100, 1}, BandCase{99.9f, -1}, BandCase{95, -1}, BandCase{90, -1},
                                           BandCase{89.9f, 1.5f}, BandCase{70.1f, 1.5f}, BandCase{70, -1},
                                           BandCase{69, 2}, BandCase{50, -1}, BandCase{49, 2.5f}, BandCase{25, -1},
                                           BandCase{24, 3}, BandCase{0.5f, 3}, BandCase{0, -1}, BandCase{-1, -1},
                                           BandCase{150, -1}),
                         [](const auto& info) { return "Health" + zztest::num(info.param.health); });

TEST(CharacterManager, TheHeartIconKeepsItsSpeedOutsideTheBands) {
    PlayerRig rig;
    zz::Animator* icon = rig.child("HUD/Heart Icon")->getComponent<zz::Animator>();
    rig.character->setHealth(60.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(icon->speed(), 2.0f);
    // 95 lies in the gap between the bands, so the icon must keep the 2 it was given at 60 and not
    // take the -1 as a speed.
    rig.character->setHealth(95.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(icon->speed(), 2.0f);
    rig.character->setHealth(100.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(icon->speed(), 1.0f);
}

TEST(CharacterManager, HeartbeatLoopsAndGrowsLouderAsHealthFalls) {
    PlayerRig rig;
    zz::AudioSource* heart = rig.child("Heart Source")->getComponent<zz::AudioSource>();
    ASSERT_NE(heart->clip(), nullptr);
    EXPECT_TRUE(heart->isPlaying());
    EXPECT_FLOAT_EQ(heart->volume(), 0.0f);
    rig.character->setHealth(80.0f);
    rig.frame();
    // 0.4 is twice the missing fifth of the health. At 30 the same sum would give 1.4, and the
    // volume stops at 1.
    EXPECT_NEAR(heart->volume(), 0.4f, 1e-5f);
    rig.character->setHealth(30.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(heart->volume(), 1.0f);
}

TEST(CharacterManager, RegenerationAddsItsSpeedPerSecond) {
    PlayerRig rig;
    const zz::FieldInfo* f = game::CharacterManager::staticType().findField("_regeneration");
    zz::LoadContext ctx;
    f->read(*rig.character, nlohmann::json(true), ctx);
    rig.character->setHealth(50.0f);
    rig.frames(50);
    // Fifty frames are one second, which adds one point. The tolerance is a little more than the
    // 0.02 a single frame adds.
    EXPECT_NEAR(rig.character->Health(), 51.0f, 0.03f);
}

TEST(CharacterManager, RefillFromNinetyEightTakesTwoStepsAndKeepsTheBarUp) {
    PlayerRig rig;
    zz::GameObject* refill = rig.child("HUD/Refill Bar");
    ASSERT_FALSE(refill->activeSelf());
    rig.character->setHealth(98.0f);
    rig.character->StartFillHealth();  // the first step runs at once
    EXPECT_FLOAT_EQ(rig.character->Health(), 99.0f);
    EXPECT_TRUE(refill->activeSelf());
    EXPECT_TRUE(rig.character->isFilling());
    rig.frame();
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
    EXPECT_FLOAT_EQ(refill->getComponent<zz::BulletBar>()->fillAmount(), 1.0f);
    // Health is already full here, but the refill needs one more step to find that out and end.
    rig.frame();
    EXPECT_FALSE(rig.character->isFilling());
    EXPECT_FLOAT_EQ(rig.character->Health(), 100.0f);
    EXPECT_TRUE(refill->activeSelf());  // until StopFillHealth
    rig.character->StopFillHealth();
    EXPECT_FALSE(refill->activeSelf());
}

TEST(CharacterManager, StopFillHealthEndsARefillAtItsNextStep) {
    PlayerRig rig;
    rig.character->setHealth(50.0f);
    rig.character->StartFillHealth();
    rig.frames(3);
    rig.character->StopFillHealth();
    // Read straight after the stop, so the five frames that follow would show any point still
    // being added.
    const float stopped = rig.character->Health();
    rig.frames(5);
    EXPECT_FLOAT_EQ(rig.character->Health(), stopped);
    // One point at once from StartFillHealth and one in each of the three frames: 50 + 4.
    EXPECT_NEAR(stopped, 54.0f, 1.0f);
}

TEST(CharacterManager, AttackIsForGood) {
    PlayerRig rig;
    EXPECT_EQ(rig.character->PlayerStatus(), game::PlayerActionStatus::Idle);
    // The message finds its handler by name and acts at once; no frame is run before the status is
    // read.
    rig.player->sendMessage("Attack");
    EXPECT_EQ(rig.character->PlayerStatus(), game::PlayerActionStatus::Attack);
}
