// Explosions and breakable objects in a real physics world.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/weapons/Hit.h"
#include "game/weapons/explosionForce.h"
#include <gtest/gtest.h>
#include <set>

using weapontest::DamageCounter;

namespace {

// An empty world with silent audio and no scene, so the only things that can act on each other are
// those a test puts in.
struct Range {
    zz::World world;
    Range() {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        world.makeCurrent();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(0.02f);
    }
    // Without gravity the crate hangs where it is put, so any speed it gains comes from the blast.
    zz::GameObject* crate(const zz::Vector3& at) {
        zz::GameObject* box = world.createGameObject("Crate");
        box->transform().setPosition(at);
        box->addComponent<zz::BoxCollider>()->setSize({0.6f, 0.6f, 0.6f});
        box->addComponent<zz::Rigidbody>()->setUseGravity(false);
        box->addComponent<DamageCounter>();
        return box;
    }
    // Only builds the explosion; it goes off in the frames the caller runs next, so the sounds are
    // in the list before the component gets its first frame. The file table has three entries, so
    // sounds must lie between 0 and 3.
    game::explosionForce* explode(const zz::Vector3& at, int sounds = 3) {
        zz::GameObject* blast = world.createGameObject("Explosion");
        blast->transform().setPosition(at);
        blast->addComponent<zz::AudioSource>()->setPlayOnAwake(false);
        auto* explosion = blast->addComponent<game::explosionForce>();
        const char* files[] = {"audio/pistol_fire.wav", "audio/rifle_fire.wav", "audio/weapon_reload.wav"};
        for (int i = 0; i < sounds; ++i) explosion->explodeSounds.push_back(zz::Assets::load<zz::AudioClip>(files[i]));
        return explosion;
    }
};

// The crates hang 4 m and 6 m from the centre, on opposite sides, so the default reach must end
// between them. Three frames with a single damage call show that the blast strikes once and not on
// each frame.
TEST(Explosion, PushesAndDamagesWhatIsInReachAndNothingBeyond) {
    Range range;
    zz::GameObject* near = range.crate({4.0f, 0.0f, 0.0f});
    zz::GameObject* far = range.crate({-6.0f, 0.0f, 0.0f});
    range.frames(1);
    range.explode({0.0f, 0.0f, 0.0f});
    range.frames(3);
    EXPECT_FLOAT_EQ(near->getComponent<DamageCounter>()->total, 150.0f);
    EXPECT_EQ(near->getComponent<DamageCounter>()->calls, 1);
    EXPECT_GT(near->getComponent<zz::Rigidbody>()->velocity().x, 0.0f) << "pushed away from the centre";
    EXPECT_EQ(far->getComponent<DamageCounter>()->calls, 0);
    EXPECT_EQ(glm::length(far->getComponent<zz::Rigidbody>()->velocity()), 0.0f);
}

TEST(Explosion, NeverPlaysTheFirstSoundAndRemovesItselfAfterItsWait) {
    Range range;
    std::set<int> played;
    // Forty fixed seeds gather the indices that were picked. The final set must be exactly 1 and
    // 2: index 0 never comes up, and both of the others do.
    for (int seed = 0; seed < 40; ++seed) {
        zz::Random::seed(static_cast<uint64_t>(seed));
        game::explosionForce* explosion = range.explode({0.0f, 50.0f, 0.0f});
        // The handle turns false once the object is destroyed, where a raw pointer would dangle.
        // The message below reads waitTime through the pointer only if the check fails, when the
        // object still exists.
        zz::Handle<zz::GameObject> object(&explosion->gameObject());
        range.frames(1);
        played.insert(explosion->soundPlayed());
        EXPECT_EQ(object->getComponent<zz::AudioSource>()->clip(), explosion->explodeSounds[size_t(explosion->soundPlayed())]);
        // The division is cut down to whole frames, and the two extra make up for that: a wait of
        // 1 s gives 52 frames.
        range.frames(static_cast<int>(explosion->waitTime / 0.02f) + 2);
        EXPECT_FALSE(object) << "gone after " << explosion->waitTime << " s";
    }
    EXPECT_EQ(played, (std::set<int>{1, 2}));
}

TEST(Explosion, WithASingleSoundStaysSilentInsteadOfReadingOutsideTheList) {
    Range range;
    game::explosionForce* explosion = range.explode({0.0f, 50.0f, 0.0f}, 1);
    range.frames(1);
    // With one sound only index 0 exists, the one that is never played, so nothing is left to
    // choose and -1 stands for none.
    EXPECT_EQ(explosion->soundPlayed(), -1);
}

struct BreakCase {
    const char* name;
    float speed;
    bool breaks;
    bool withBrokenVersion;
};

class BreakableObject : public ::testing::TestWithParam<BreakCase> {};

// The gap between ball and bottle is 1 - 0.1 - 0.25 = 0.65 m, which at 7 m/s takes about 0.09 s,
// well inside the 30 frames. With gravity off the ball arrives at the speed it was given. Exactly
// 7 must not break the bottle.
TEST_P(BreakableObject, BreaksOnlyAboveSevenMetresPerSecond) {
    const BreakCase& c = GetParam();
    Range range;
    zz::GameObject* crate = range.world.createGameObject("Bottle");
    crate->transform().setPosition({0.0f, 0.0f, 0.0f});
    crate->addComponent<zz::BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    auto* hit = crate->addComponent<game::Hit>();
    if (c.withBrokenVersion) hit->DestroyedObject = zz::Assets::load<zz::Prefab>("prefabs/effects/impact_wood.json");
    zz::Handle<zz::GameObject> whole(crate);
    zz::GameObject* ball = range.world.createGameObject("Ball");
    ball->transform().setPosition({-1.0f, 0.0f, 0.0f});
    ball->addComponent<zz::SphereCollider>()->setRadius(0.1f);
    auto* body = ball->addComponent<zz::Rigidbody>();
    body->setUseGravity(false);
    body->setVelocity({c.speed, 0.0f, 0.0f});
    range.frames(30);
    EXPECT_EQ(static_cast<bool>(whole), !c.breaks);
    int broken = 0;
    // Counts objects by the name that the broken version's instance carries; returning true keeps
    // the walk going over all of them.
    range.world.forEachObject([&](zz::GameObject& o) {
        if (o.name() == "Impact Wood") ++broken;
        return true;
    });
    // A bottle without a broken version still vanishes but leaves nothing in its place, so the
    // count is 0 there too.
    EXPECT_EQ(broken, c.breaks && c.withBrokenVersion ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Hit, BreakableObject,
                         ::testing::Values(BreakCase{"AtSevenItStaysWhole", 7.0f, false, true},
                                           BreakCase{"AtSevenPointOneItBreaks", 7.1f, true, true},
                                           BreakCase{"WithoutABrokenVersionItIsSimplyGone", 7.1f, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
