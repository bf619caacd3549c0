// The animator links on the real zombie controller: root-motion requests that follow the
// animation states (cross-fades included), the cinematic flag of the feeding state, and root
// motion fed into the navigation agent.
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/RootMotionConfigurator.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace aitest;

namespace {

// The extra component goes into the scene's JSON before loading, so the zombie starts with a
// state. Three frames run in the constructor, so a test's first reading comes after the animator
// has entered its opening state.
struct AnimatedZombie {
    ZombieTestWorld w;
    game::AIZombieStateMachine* z = nullptr;
    AnimatedZombie() {
        w.loadTestScene([](json& objects) { findEntry(objects, "Zombie")->at("components").push_back(state(1)); });
        z = w.zombie();
        w.frames(3);
    }
    std::pair<int, int> counts() const { return {z->rootPositionRefCount(), z->rootRotationRefCount()}; }
};

}  // namespace

TEST(AnimatorLinks, RootMotionRequestsFollowTheStatesThatArePlayingAndOverlapInCrossFades) {
    AnimatedZombie a;
    EXPECT_EQ(a.counts(), std::make_pair(1, 0));  // locomotion asks for animated position
    // The second round repeats the same switches from the same starting counts, so a request left
    // behind or taken back twice in the first would show up here.
    for (int round = 0; round < 2; ++round) {
        a.z->setSeeking(1);
        a.w.frames(2);
        EXPECT_EQ(a.counts(), std::make_pair(1, 1));  // both states active during the cross-fade
        EXPECT_TRUE(a.z->useRootRotation());
        a.w.frames(20);
        EXPECT_EQ(a.counts(), std::make_pair(0, 1));
        a.z->setSeeking(0);
        a.w.frames(20);
        EXPECT_EQ(a.counts(), std::make_pair(1, 0));
    }
    // Every change went through the logged request.
    int logged = 0;
    for (const std::string& l : zz::Log::lines()) logged += l.rfind("Adding Root Motion Request ", 0) == 0;
    // One request comes from entering locomotion at the start. A round then makes four: seeking
    // adds, locomotion takes back, locomotion adds again, seeking takes back. Two rounds give 1 +
    // 8 = 9.
    EXPECT_EQ(logged, 1 + 4 * 2);
}

TEST(AnimatorLinks, AnEntryMadeBeforeTheHandOverIsNotTakenBackOnExit) {
    AnimatedZombie a;
    zz::StateBehaviourSpec spec;
    spec.type = &game::RootMotionConfigurator::staticType();
    spec.fields = std::make_shared<const json>(json{{"_rootPosition", 1}, {"_rootRotation", 1}});
    auto link = zz::createStateBehaviour(spec, "test");
    auto* configurator = static_cast<game::RootMotionConfigurator*>(link.get());
    const auto before = a.counts();
    // No state machine is set yet, so this entry has nobody to ask for root motion. The exit below
    // does have one, and an unmatched take-back of 1 and 1 would turn the counts (1, 0) into (0,
    // -1).
    configurator->onStateEnter(*a.z->animator(), {}, 0);
    configurator->setStateMachine(a.z);
    configurator->onStateExit(*a.z->animator(), {}, 0);
    EXPECT_EQ(a.counts(), before);
}

TEST(AnimatorLinks, TheFeedingStateIsCinematicExactlyWhileItPlays) {
    AnimatedZombie a;
    EXPECT_FALSE(a.z->cinematicEnabled());
    a.z->setFeeding(true);
    a.w.frames(40);
    const int cinematic = a.z->animator()->getLayerIndex("Cinematic");
    ASSERT_GE(cinematic, 0);
    EXPECT_TRUE(a.z->animator()->getCurrentAnimatorStateInfo(cinematic).isName("Feeding State"));
    EXPECT_TRUE(a.z->cinematicEnabled());
    a.z->setFeeding(false);
    a.w.frames(40);
    EXPECT_FALSE(a.z->cinematicEnabled());
}

TEST(AnimatorLinks, RootMotionSetsTheAgentSpeedAndAPausedFrameKeepsIt) {
    AnimatedZombie a;
    zz::NavMeshAgent* agent = a.z->navAgent();
    ASSERT_TRUE(agent->isOnNavMesh());
    agent->setDestination({0, 0, 12});
    a.z->setSpeed(1.0f);  // the walk, whose clip covers 1 m per second
    a.w.frames(60);
    const zz::Vector3 walking = agent->velocity();
    EXPECT_NEAR(glm::length(walking), 1.0f, 0.15f);
    // With time stopped, a velocity worked out as distance over elapsed time would be 0 / 0, hence
    // the finiteness check as well as the comparison with the walking speed.
    zz::Time::setTimeScale(0.0f);
    a.w.frames(3);
    // The time scale is set through a static call and not on this test's world, so it is put back
    // before anything else runs.
    zz::Time::setTimeScale(1.0f);
    const zz::Vector3 paused = agent->velocity();
    EXPECT_TRUE(std::isfinite(paused.x) && std::isfinite(paused.y) && std::isfinite(paused.z));
    EXPECT_NEAR(glm::length(paused), glm::length(walking), 1e-4f);
}
