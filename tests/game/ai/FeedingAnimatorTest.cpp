// Feeding on the real zombie: its animator controller blends the "Cinematic" layer into the
// eating clip when "Feeding" is set, and only while that clip plays does the zombie refill
// and spray blood through the registry's shared particle system.
#include "engine/animation/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "game/ai/AIZombieState_Feeding1.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <gtest/gtest.h>

using namespace aitest;

namespace {

// The test scene's zombie with the six states, starting to eat at satisfaction 0.5; the
// registry gets a blood system whose particles live long enough to be counted.
void feedingZombie(json& objects, int lowerBodyDamage) {
    json* registry = findEntry(objects, "GameSceneManager");
    (*registry)["components"][0]["fields"] = {{"_bloodParticles", "Blood"}};
    objects.push_back({{"name", "Blood"},
                       {"components",
                        {{{"type", "ParticleSystem"},
                          {"fields", {{"playOnAwake", false}, {"emissionRate", 0}, {"startLifetime", 100}, {"maxParticles", 5000}}}}}}});
    json* zombie = findEntry(objects, "Zombie");
    json& machine = (*zombie)["components"][0]["fields"];
    machine["_currentStateType"] = 5;
    machine["_satisfaction"] = 0.5;
    machine["_lowerBodyDamage"] = lowerBodyDamage;
    for (const char* type : {"AIZombieState_Idle1", "AIZombieState_Patrol1", "AIZombieState_Alerted1",
                             "AIZombieState_Pursuit1", "AIZombieState_Attack1"})
        (*zombie)["components"].push_back({{"type", type}});
    (*zombie)["components"].push_back(
        {{"type", "AIZombieState_Feeding1"},
         {"fields", {{"_bloodParticlesMount", "Zombie Group/Zombie/Root/Hips/Spine/Chest/Neck/Head"}, {"_bloodParticlesBurstAmount", 1}}}});
}

struct Eating {
    const char* name;
    int lowerBodyDamage;
    const char* clip;
};
class FeedingOnTheCinematicLayer : public ::testing::TestWithParam<Eating> {};

TEST_P(FeedingOnTheCinematicLayer, RefillsAndBleedsOnlyWhileTheEatingClipPlays) {
    const Eating row = GetParam();
    ZombieTestWorld w;
    w.loadTestScene([&](json& objects) { feedingZombie(objects, row.lowerBodyDamage); });
    game::AIZombieStateMachine* z = w.zombie();
    auto* feeding = z->getComponent<game::AIZombieState_Feeding1>();
    zz::Animator* animator = z->animator();
    auto* blood = w.component<zz::ParticleSystem>("Blood");
    ASSERT_TRUE(feeding && animator && blood);
    w.frame();
    ASSERT_EQ(z->currentStateType(), game::AIStateType::Feeding);
    const int cinematic = animator->getLayerIndex("Cinematic");
    EXPECT_EQ(feeding->eatingLayerIndex(), cinematic);
    EXPECT_EQ(z->isCrawling(), row.lowerBodyDamage >= 90);

    // Blending into the clip: nothing yet.
    double eatingFrom = -1.0;
    while (w.now() < 2.0 && eatingFrom < 0) {
        EXPECT_EQ(z->satisfaction(), 0.5f) << "at " << w.now();
        EXPECT_EQ(blood->particleCount(), 0);
        w.frame();
        if (animator->getCurrentAnimatorStateInfo(cinematic).isName(row.clip)) eatingFrom = w.now();
    }
    ASSERT_GT(eatingFrom, 0.3) << "the layer blends in over half a second";

    // Ten seconds of eating at the default rate 0.5: 0.005 a second, a burst about every 0.1 s.
    w.runUntil(eatingFrom + 10.0);
    EXPECT_EQ(z->currentStateType(), game::AIStateType::Feeding);
    EXPECT_TRUE(z->feeding());
    EXPECT_NEAR(z->satisfaction(), 0.55f, 0.002f);
    EXPECT_GE(blood->particleCount(), 80);
    EXPECT_LE(blood->particleCount(), 101);
    EXPECT_EQ(blood->simulationSpace(), zz::SimulationSpace::World);
    const zz::Transform* head = animator->getBoneTransform(zz::HumanBodyBones::Head);
    EXPECT_LT(glm::distance(blood->transform().position(), head->position()), 0.2f) << "moved to the mouth";
}

INSTANTIATE_TEST_SUITE_P(Table, FeedingOnTheCinematicLayer,
                         ::testing::Values(Eating{"Standing", 0, "Feeding State"}, Eating{"Crawling", 90, "Crawl Feeding State"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FeedingOnTheCinematicLayer, LeavingClearsTheFeedingFlag) {
    ZombieTestWorld w;
    w.loadTestScene([&](json& objects) { feedingZombie(objects, 0); });
    game::AIZombieStateMachine* z = w.zombie();
    w.frames(10);
    EXPECT_TRUE(z->feeding());
    z->setSatisfaction(0.95f);  // full: it goes back to its round
    w.frame();
    EXPECT_EQ(z->currentStateType(), game::AIStateType::Alerted);
    EXPECT_FALSE(z->feeding());
    EXPECT_EQ(z->targetType(), game::AITargetType::Waypoint);
}

}  // namespace
