// Damage by region and direction, the fall into a real Bullet ragdoll, death with its repeated
// "OnDead", and getting up again onto the navigation mesh, on the real test scene.
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Rigidbody.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace aitest;
using game::AIBoneControlType;
using game::AIStateType;

namespace {

struct ZombieRig {
    ZombieTestWorld w;
    game::AIZombieStateMachine* z = nullptr;
    zz::Animator* animator = nullptr;
    DeathListener* deaths = nullptr;
    zz::GameObject* attacker = nullptr;

    explicit ZombieRig(json machineFields = json::object()) {
        w.loadTestScene([&](json& objects) {
            json* zombie = findEntry(objects, "Zombie");
            zombie->at("components").push_back(state(1));
            zombie->at("components").push_back(state(2));
            for (auto& [k, v] : machineFields.items()) zombie->at("components")[0]["fields"][k] = v;
            findEntry(objects, "Zombie Group")->operator[]("components") = json::array({{{"type", "DeathListener"}}});
            objects.push_back({{"name", "Attacker"}, {"position", {0, 1, 5}}});
        });
        z = w.zombie();
        animator = z->animator();
        deaths = w.component<DeathListener>("Zombie Group");
        attacker = w.find("Attacker");
        w.frames(5);  // the agent is placed, the animator has posed the zombie
    }
    zz::Rigidbody* part(const std::string& bone) const { return w.component<zz::Rigidbody>(bone); }
    // A hit on a bone, from the attacker, at a point beside the zombie at its own height.
    void hit(const std::string& bone, int damage, int hitDirection = 0, zz::Vector3 offset = {0, 0, 1}) {
        z->TakeDamage(z->transform().position() + offset, {0, 0, 0}, damage, part(bone), &attacker->transform(),
                      hitDirection);
    }
    // Playing, or being faded into.
    bool baseStateIs(const char* name) const {
        return animator->getCurrentAnimatorStateInfo(0).isName(name) ||
               (animator->isInTransition(0) && animator->getNextAnimatorStateInfo(0).isName(name));
    }
};

}  // namespace

TEST(ZombieDamage, HitsOnAStandingZombieGiveTheReactionOfTheirRegionAndSide) {
    struct Case {
        const char* name;
        const char* bone;
        int hitDirection;
        zz::Vector3 offset;  // hit point relative to the zombie (its front is +z)
        int hitType;
    };
    for (const Case& c : {Case{"head from ahead", "Head", 0, {0, 1.7f, 1}, 2},
                          Case{"head, hit on the right", "Head", 0, {1, 1.7f, 0.2f}, 1},
                          Case{"head, hit on the left", "Head", 0, {-1, 1.7f, 0.2f}, 3},
                          Case{"head forced left", "Head", -1, {0, 1.7f, 1}, 1},
                          Case{"upper body from ahead", "Chest", 0, {0, 1.3f, 1}, 5},
                          Case{"upper body forced right against geometry", "Chest", 1, {1, 1.3f, 0.2f}, 6},
                          Case{"upper arm forced left", "LeftUpperArm", -1, {0, 1.3f, 1}, 4}}) {
        SCOPED_TRACE(c.name);
        ZombieRig r;
        r.z->TakeDamage(r.z->transform().position() + c.offset, {}, 30, r.part(c.bone), &r.attacker->transform(),
                        c.hitDirection);
        EXPECT_EQ(r.z->health(), 70);
        EXPECT_EQ(r.animator->getInteger("HitType"), c.hitType);
        EXPECT_TRUE(r.animator->getBool("Hit"));
        EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Animated);
        EXPECT_FALSE(r.z->isRagdoll());
        EXPECT_EQ(r.z->currentStateType(), AIStateType::Idle);
        r.w.frame();
        EXPECT_TRUE(r.baseStateIs(("Hit " + std::to_string(c.hitType)).c_str()));
        EXPECT_EQ(r.z->upperBodyDamage(), c.bone == std::string("Head") ? 0 : 30);
    }
}

// The side of a hit changes at 10 degrees for the head and 20 for the upper body, measured in
// the horizontal plane; a blow just inside either edge is still a blow from ahead.
TEST(ZombieDamage, HitReactionAnglesChangeSideAtTheirEdges) {
    struct Case {
        const char* bone;
        float height, degrees;  // degrees to the zombie's right of straight ahead
        int hitType;
    };
    for (const Case& c : {Case{"Head", 1.7f, 9.5f, 2}, Case{"Head", 1.7f, 10.5f, 1}, Case{"Head", 1.7f, -9.5f, 2},
                          Case{"Head", 1.7f, -10.5f, 3}, Case{"Chest", 1.3f, 19.5f, 5}, Case{"Chest", 1.3f, 20.5f, 4},
                          Case{"Chest", 1.3f, -19.5f, 5}, Case{"Chest", 1.3f, -20.5f, 6}}) {
        SCOPED_TRACE(testing::Message() << c.bone << " at " << c.degrees);
        ZombieRig r;
        const float a = glm::radians(c.degrees);
        // The zombie's right is +x as seen from its front (+z).
        r.hit(c.bone, 10, 0, {std::sin(a) * 2.0f, c.height, std::cos(a) * 2.0f});
        EXPECT_EQ(r.animator->getInteger("HitType"), c.hitType);
        EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Animated);
    }
}

// A crawler, or a zombie still getting up, has no footing to take a blow on: any hit, even one
// from ahead on the upper body, knocks it down, and it gets up again later.
TEST(ZombieDamage, AHitWhileCrawlingOrGettingUpKnocksItDown) {
    for (bool crawling : {true, false}) {
        SCOPED_TRACE(crawling ? "crawling" : "getting up");
        ZombieRig r(json{{"_crawlThreshold", 40}});
        r.hit("LeftUpperLeg", crawling ? 45 : 5);  // down, and crippled when crawling
        r.w.runUntil(r.w.now() + 3.02);
        ASSERT_EQ(r.z->boneControlType(), AIBoneControlType::RagdollToAnim);
        if (crawling) {
            r.w.runUntil(r.w.now() + 1.7);  // up (on all fours)
            ASSERT_EQ(r.z->boneControlType(), AIBoneControlType::Animated);
            ASSERT_TRUE(r.z->isCrawling());
        }
        r.hit("Chest", 5, 0, {0, 1.3f, 1});
        EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Ragdoll);
        EXPECT_TRUE(r.z->isRagdoll());
        EXPECT_FALSE(r.animator->enabled());
        EXPECT_TRUE(r.z->reanimationPending());
        EXPECT_FALSE(r.animator->getBool("Hit")) << "no reaction clip instead";
    }
}

TEST(ZombieDamage, BlowsFromBehindLowerBodyHitsAndCinematicAnimationsKnockTheZombieOver) {
    struct Case {
        const char* name;
        const char* bone;
        int damage;
        zz::Vector3 attacker;
        bool cinematic;
    };
    for (const Case& c : {Case{"head shot from behind", "Head", 30, {0, 1, -5}, false},
                          Case{"one point on the lower body", "LeftLowerLeg", 1, {0, 1, 5}, false},
                          Case{"upper body during a cinematic animation", "Chest", 10, {0, 1, 5}, true}}) {
        SCOPED_TRACE(c.name);
        ZombieRig r;
        r.attacker->transform().setPosition(c.attacker);
        r.z->setCinematicEnabled(c.cinematic);
        r.hit(c.bone, c.damage);
        EXPECT_EQ(r.z->health(), 100 - c.damage);
        EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Ragdoll);
        EXPECT_TRUE(r.z->isRagdoll());
        EXPECT_EQ(r.z->currentState(), nullptr);
        EXPECT_EQ(r.z->currentStateType(), AIStateType::None);
        EXPECT_FALSE(r.z->navAgent()->enabled());
        EXPECT_FALSE(r.animator->enabled());
        EXPECT_FALSE(r.z->mainCollider()->enabled());
        EXPECT_FALSE(r.z->inMeleeRange());
        for (const auto& p : r.z->bodyParts()) EXPECT_FALSE(p->isKinematic());
        EXPECT_TRUE(r.z->reanimationPending());
        EXPECT_EQ(r.deaths->deaths, 0);
    }
}

TEST(ZombieDamage, LowerBodyDamageCripplesFromTheCrawlThreshold) {
    for (int threshold : {90, 0}) {
        SCOPED_TRACE(threshold);
        ZombieRig r(json{{"_crawlThreshold", threshold}});
        r.hit("LeftUpperLeg", 45);
        EXPECT_FALSE(r.z->isCrawling());
        r.hit("RightLowerLeg", 45);  // lying now; the damage still counts
        EXPECT_EQ(r.z->lowerBodyDamage(), 90);
        EXPECT_EQ(r.z->isCrawling(), threshold == 90);
        EXPECT_EQ(r.animator->getBool("Crawling"), threshold == 90);
        EXPECT_EQ(r.animator->getInteger("Lower Body Damage"), 90);
    }
}

TEST(ZombieDamage, ALethalHitKillsForGoodAndOnDeadRepeatsEveryFrameAndHit) {
    ZombieRig r(json{{"_health", 20}});
    r.hit("Head", 30);
    EXPECT_EQ(r.z->health(), 0);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Ragdoll);
    EXPECT_EQ(r.z->currentStateType(), AIStateType::Dead);
    EXPECT_FALSE(r.z->reanimationPending());
    EXPECT_EQ(r.deaths->deaths, 1);
    r.w.frames(3);
    EXPECT_EQ(r.deaths->deaths, 4);
    r.hit("Chest", 5);  // a dead zombie still counts damage, keeps 0 health and repeats the message
    EXPECT_EQ(r.z->health(), 0);
    EXPECT_EQ(r.z->upperBodyDamage(), 5);
    EXPECT_EQ(r.deaths->deaths, 5);
    r.w.runUntil(r.w.now() + 6.0);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Ragdoll);
    EXPECT_EQ(r.z->currentStateType(), AIStateType::Dead);
}

TEST(ZombieRagdoll, TheKnockedOverBodyFallsOntoTheFloorAndComesToRestInOnePiece) {
    ZombieRig r;
    zz::Transform& hips = r.part("Hips")->transform();
    const zz::Vector3 standing = hips.position();
    r.hit("LeftUpperLeg", 5);
    r.w.runUntil(r.w.now() + 2.5);
    const zz::Vector3 lying = hips.position();
    EXPECT_LT(lying.y, 0.45f);
    EXPECT_GT(lying.y, 0.0f);
    EXPECT_LT(glm::length(zz::Vector3(lying.x - standing.x, 0, lying.z - standing.z)), 1.5f);
    for (const auto& p : r.z->bodyParts()) {
        const zz::Vector3 at = p->transform().position();
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        EXPECT_GT(at.y, -0.05f) << p->gameObject().name();                 // nothing sank through the floor
        EXPECT_LT(glm::distance(at, lying), 1.3f) << p->gameObject().name();  // and the joints held
        EXPECT_LT(glm::length(p->velocity()), 0.5f) << p->gameObject().name();
    }
}

TEST(ZombieReanimation, ALyingZombieHitTwiceGetsUpThreeSecondsAfterTheSecondHitAndIsAlertedAt46) {
    ZombieRig r;
    r.hit("LeftUpperLeg", 5);
    r.w.runUntil(r.w.now() + 1.0);
    r.hit("Chest", 5);
    const double secondHit = r.w.now();
    EXPECT_EQ(r.z->health(), 90);
    r.w.runUntil(secondHit + 2.96);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Ragdoll);
    r.w.runUntil(secondHit + 3.02);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::RagdollToAnim);
    EXPECT_NEAR(r.z->ragdollEndTime(), secondHit + 3.0, 0.021);
    EXPECT_FALSE(r.z->isRagdoll());
    EXPECT_TRUE(r.animator->enabled());
    // The getting-up clip matches the way the body lay: its front facing up means its back.
    const zz::Quaternion frozenHips = r.z->bodyPartSnapShots().front().rotation;
    const bool onBack = (frozenHips * zz::math::kForward).y >= 0.0f;
    EXPECT_TRUE(r.baseStateIs(onBack ? "Get Up Back" : "Get Up Front"));

    r.w.runUntil(secondHit + 4.5);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::RagdollToAnim);
    EXPECT_NE(r.z->currentStateType(), AIStateType::Alerted);
    r.w.runUntil(secondHit + 4.65);  // within the frames the routine's wait may add
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Animated);
    EXPECT_EQ(r.z->currentStateType(), AIStateType::Alerted);
    ASSERT_NE(r.z->currentState(), nullptr);
    EXPECT_EQ(r.z->currentState()->GetStateType(), AIStateType::Alerted);
    EXPECT_TRUE(r.z->navAgent()->enabled());
    EXPECT_TRUE(r.z->mainCollider()->enabled());
    // Placed on the navigation mesh, upright.
    const zz::Vector3 at = r.z->transform().position();
    auto onMesh = r.w.world.system<zz::NavigationSystem>().samplePosition(at, 0.3f);
    ASSERT_TRUE(onMesh.has_value());
    EXPECT_NEAR(onMesh->position.y, at.y, 0.05f);
    EXPECT_NEAR((r.z->transform().rotation() * zz::math::kUp).y, 1.0f, 1e-4f);
    r.w.frames(5);
    EXPECT_TRUE(r.z->navAgent()->isOnNavMesh());
}

namespace {
float degreesBetween(const zz::Quaternion& a, const zz::Quaternion& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}
}  // namespace

// The blend back into the animation moves what the ragdoll moved and nothing else: once up,
// everything no clip poses (the hands' damage triggers) sits on its bone as before the fall, and at the middle of the blend
// the bodies are really part of the way between where they lay and the animation.
TEST(ZombieReanimation, GettingUpBlendsTheRagdollIntoTheAnimationAndLeavesNothingTwisted) {
    ZombieRig r;
    std::vector<std::pair<zz::Transform*, zz::Quaternion>> unposed;
    std::vector<std::pair<zz::Transform*, zz::Vector3>> unposedAt;
    for (zz::Transform* t : r.z->rootBone()->getComponentsInChildren<zz::Transform>(true))
        if (!r.animator->posesBone(*t) && !t->gameObject().getComponent<zz::Rigidbody>()) {
            unposed.emplace_back(t, t->localRotation());
            unposedAt.emplace_back(t, t->localPosition());
        }
    // The model's clips key every joint, so what no clip writes is the hands' damage triggers.
    ASSERT_GE(unposed.size(), 2u);

    r.hit("LeftLowerLeg", 5);
    r.w.runUntil(r.w.now() + 3.02);
    ASSERT_EQ(r.z->boneControlType(), AIBoneControlType::RagdollToAnim);
    for (const game::BodyPartSnapshot& s : r.z->bodyPartSnapShots())
        EXPECT_NE(s.transform->gameObject().getComponent<zz::Rigidbody>(), nullptr) << s.transform->gameObject().name();

    // The middle of the blend.
    const double middle = r.z->ragdollEndTime() + r.z->animationTransitionTime() + r.z->reanimationBlendTime() / 2;
    r.w.runUntil(middle);
    ASSERT_EQ(r.z->boneControlType(), AIBoneControlType::RagdollToAnim);
    std::vector<zz::Quaternion> blended;
    for (const game::BodyPartSnapshot& s : r.z->bodyPartSnapShots()) blended.push_back(s.transform->rotation());
    r.animator->evaluate(0.0f);  // the animation's own pose at this moment
    int partWay = 0;
    for (size_t i = 0; i < blended.size(); ++i) {
        const game::BodyPartSnapshot& s = r.z->bodyPartSnapShots()[i];
        const float whole = degreesBetween(s.rotation, s.transform->rotation());
        if (whole < 10.0f) continue;  // barely moved by the fall: nothing to see
        const float done = degreesBetween(s.rotation, blended[i]);
        const float left = degreesBetween(blended[i], s.transform->rotation());
        SCOPED_TRACE(s.transform->gameObject().name());
        EXPECT_GT(done, 0.15f * whole);
        EXPECT_GT(left, 0.15f * whole);
        ++partWay;
    }
    EXPECT_GE(partWay, 3);

    r.w.runUntil(r.w.now() + 1.5);
    ASSERT_EQ(r.z->boneControlType(), AIBoneControlType::Animated);
    for (size_t i = 0; i < unposed.size(); ++i) {
        SCOPED_TRACE(unposed[i].first->gameObject().name());
        EXPECT_LT(degreesBetween(unposed[i].first->localRotation(), unposed[i].second), 0.01f);
        EXPECT_LT(glm::distance(unposedAt[i].first->localPosition(), unposedAt[i].second), 1e-4f);
    }
}

TEST(ZombieReanimation, TheGettingUpClipFollowsTheRootBoneAxisChosenByTheAlignment) {
    struct Case {
        const char* name;
        int alignment;
        zz::Vector3 hipsEuler;
        const char* state;
    };
    for (const Case& c : {Case{"z axis pointing up", 2, {-90, 0, 0}, "Get Up Back"},
                          Case{"z axis pointing down", 2, {90, 0, 0}, "Get Up Front"},
                          Case{"inverted y with the up axis down", 4, {180, 0, 0}, "Get Up Back"},
                          Case{"inverted y with the up axis up", 4, {0, 0, 0}, "Get Up Front"}}) {
        SCOPED_TRACE(c.name);
        ZombieRig r(json{{"_rootBoneAlignment", c.alignment}});
        r.hit("LeftUpperLeg", 5);
        // Hold the body in the case's pose while it lies.
        for (const auto& p : r.z->bodyParts()) p->setIsKinematic(true);
        r.part("Hips")->transform().setRotation(zz::math::euler(c.hipsEuler));
        r.w.runUntil(r.w.now() + 3.05);
        ASSERT_EQ(r.z->boneControlType(), AIBoneControlType::RagdollToAnim);
        EXPECT_TRUE(r.baseStateIs(c.state));
    }
}

TEST(ZombieReanimation, WithoutGroundLayersTheZombieStillRisesOntoTheNavigationMesh) {
    ZombieRig r(json{{"_geometryLayers", json::array()}});
    r.hit("LeftUpperLeg", 5);
    r.w.runUntil(r.w.now() + 4.7);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Animated);
    const zz::Vector3 at = r.z->transform().position();
    EXPECT_TRUE(std::isfinite(at.y));
    EXPECT_NEAR(at.y, 0.0f, 0.15f);
}

TEST(ZombieReanimation, AZombieKilledWhileLyingNeverGetsUp) {
    ZombieRig r(json{{"_health", 40}});
    r.hit("LeftUpperLeg", 10);
    r.w.runUntil(r.w.now() + 1.0);
    EXPECT_TRUE(r.z->reanimationPending());
    r.hit("Head", 35);
    EXPECT_EQ(r.z->health(), 0);
    EXPECT_FALSE(r.z->reanimationPending());
    EXPECT_EQ(r.z->currentStateType(), AIStateType::Dead);
    r.w.runUntil(r.w.now() + 6.0);
    EXPECT_EQ(r.z->boneControlType(), AIBoneControlType::Ragdoll);
    EXPECT_FALSE(r.animator->enabled());
}

TEST(ZombieHunger, SatisfactionFallsWithTheCubeOfSpeedAndNotAtRest) {
    ZombieRig r(json{{"_satisfaction", 0.8}});
    r.w.runUntil(r.w.now() + 60.0);
    EXPECT_FLOAT_EQ(r.z->satisfaction(), 0.8f);
    r.z->setSpeed(2.0f);
    const double start = r.w.now();
    r.w.runUntil(start + 10.0);
    // 2^3 x 0.1 / 100 per second
    EXPECT_NEAR(r.z->satisfaction(), 0.8f - 8 * 0.1f / 100.0f * static_cast<float>(r.w.now() - start), 1e-4f);
}

TEST(ZombieDamage, AHitItLivesThroughMakesItGruntAndTheKillingHitSilencesIt) {
    ZombieRig r;
    zz::AudioSource* voice = r.z->audioSource();
    ASSERT_NE(voice, nullptr);
    voice->stop();
    ASSERT_FALSE(voice->isPlaying());
    r.hit("Chest", 30);
    EXPECT_TRUE(voice->isPlaying()) << "a grunt over the state's voice";
    voice->stop();
    r.hit("Head", 0);
    EXPECT_FALSE(voice->isPlaying()) << "no grunt for a hit that does no harm";
    r.hit("Head", 200);
    EXPECT_FALSE(voice->isPlaying()) << "the dead make no sound";
}
