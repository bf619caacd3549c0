// What a shot does to what it strikes: each body region of a real zombie, a crate that only
// answers the "Damage" message, surfaces and their impact effects, a miss, several projectiles.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/Decal.h"
#include "game/weapons/DamageReceiver.h"
#include "game/weapons/EffectPool.h"
#include "game/weapons/PooledEffect.h"
#include <gtest/gtest.h>

using weapontest::aimAt;
using weapontest::DamageCounter;
using weapontest::set;
using weapontest::WeaponRig;
using weapontest::WeaponZombieRig;

namespace {

// The callback returns true to ask for the next object, so the count covers the whole walk. The
// miss test compares two such counts to show that nothing was created.
int objectCount(const zz::World& world) {
    int n = 0;
    world.forEachObject([&](zz::GameObject&) {
        ++n;
        return true;
    });
    return n;
}

struct RegionCase {
    // gtest appends this string to the test's name, so it must be unique within the suite and hold
    // only letters and digits.
    const char* name;
    const char* bone;
    const char* towards;  // the next bone down the limb: the part's middle lies between them
    // Expected damage counters after one shot of 34. The head adds to neither, the chest and
    // forearm add to the upper body, the hips and lower leg to the lower.
    int upperAfter, lowerAfter;
    bool hitReaction;  // an upright zombie hit above the legs plays a hit reaction
};

class ShotAtABodyRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ShotAtABodyRegion, ReachesTheZombiesTakeDamageWithThatPart) {
    const RegionCase& c = GetParam();
    WeaponZombieRig rig;
    // Zero spread sends the shot along the ray that was aimed. Without it the bullet could land on
    // a neighbouring part and the counters would differ from run to run.
    rig.steady(rig.pistol);
    rig.animator()->setSpeed(0.0f);  // a still pose, so that the aim holds
    rig.frames(2);
    zz::GameObject* bone = rig.bone(c.bone);
    ASSERT_NE(bone, nullptr);
    ASSERT_NE(bone->getComponent<game::DamageReceiver>(), nullptr) << "every body part is a receiver";
    zz::Vector3 target = bone->transform().position();
    // A limb bone's own position is its joint, where the ray may meet the neighbouring part first.
    // Halfway to the next bone, for example from LeftLowerArm to LeftHand, the ray meets the part
    // itself.
    if (c.towards) target = 0.5f * (target + rig.bone(c.towards)->transform().position());
    // The rig is passed twice because it plays two roles: it runs the frames, and as WeaponParts
    // it holds the ray firer. The call runs one frame, so the firer's hit is up to date when it
    // returns.
    aimAt(rig, rig, target);
    // Both checks are fatal. Without a hit there is no collider to read, and a ray on the wrong
    // bone would make the damage figures below meaningless.
    ASSERT_TRUE(rig.firer->isHit());
    ASSERT_EQ(&rig.firer->hit().collider->gameObject(), bone)
        << "the ray meant for " << c.bone << " struck " << rig.firer->hit().collider->gameObject().name();
    rig.pistol->fire();
    // One pistol shot takes 34 from a full health of 100, leaving 66, whichever part is struck.
    // Only the two body counters and the reaction depend on the region.
    EXPECT_EQ(rig.zombie->health(), 100 - 34);
    EXPECT_EQ(rig.zombie->upperBodyDamage(), c.upperAfter);
    EXPECT_EQ(rig.zombie->lowerBodyDamage(), c.lowerAfter);
    // No frame runs between the shot and this read, so the hit reaction has to be chosen inside
    // fire() itself.
    const int hitType = rig.animator()->getInteger("HitType");
    if (c.hitReaction) {
        EXPECT_GT(hitType, 0);
    } else {
        EXPECT_EQ(hitType, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shot, ShotAtABodyRegion,
                         ::testing::Values(RegionCase{"Head", "Head", nullptr, 0, 0, true},
                                           RegionCase{"Chest", "Chest", nullptr, 34, 0, true},
                                           RegionCase{"Forearm", "LeftLowerArm", "LeftHand", 34, 0, true},
                                           RegionCase{"Hips", "Hips", nullptr, 0, 34, false},
                                           RegionCase{"LowerLeg", "RightLowerLeg", "RightFoot", 0, 34, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a cube with sides of 1 centred on the given point, so a crate at z 3 shows the player a
// face at z 2.5. Its DamageCounter records the by-name messages the crate receives.
zz::GameObject* crate(zz::World& world, const zz::Vector3& at, const std::string& tag = "Untagged",
                      const std::string& surface = {}) {
    zz::GameObject* box = world.createGameObject("Crate");
    box->transform().setPosition(at);
    // The default leaves the new object's tag untouched. A test that passes only a surface
    // therefore has an object with no tag of its own to choose the effect.
    if (tag != "Untagged") box->setTag(tag);
    auto* collider = box->addComponent<zz::BoxCollider>();
    collider->setSize({1.0f, 1.0f, 1.0f});
    collider->setSurface(surface);
    box->addComponent<DamageCounter>();
    return box;
}

TEST(Shot, AnObjectThatIsNoZombiePartReceivesDamageByName) {
    WeaponRig rig;
    rig.steady(rig.pistol);
    zz::GameObject* box = crate(rig.world, {0.0f, 1.6f, 3.0f});
    // The message goes up to the crate's owners too.
    zz::GameObject* stack = rig.world.createGameObject("Stack");
    stack->addComponent<DamageCounter>();
    box->transform().setParent(&stack->transform(), true);
    aimAt(rig, rig, box->transform().position());
    rig.pistol->fire();
    // The same 34 arrives in full at the crate and at its parent; it is not divided between them.
    EXPECT_FLOAT_EQ(box->getComponent<DamageCounter>()->total, 34.0f);
    EXPECT_FLOAT_EQ(stack->getComponent<DamageCounter>()->total, 34.0f);
    // A plain object gets the damage amount but no hit point. The head shot test below shows the
    // opposite for a body part: one hitvector message and no by-name damage.
    EXPECT_EQ(box->getComponent<DamageCounter>()->hitvectors, 0);
}

TEST(Shot, ThreeProjectilesApplyTheDamageThreeTimesAtTheSamePoint) {
    WeaponRig rig;
    rig.steady(rig.pistol);
    set(*rig.pistol, "projectilecount", 3);
    // The rig's constructor has already waited for this pistol, so its start is run again by hand
    // after the field has changed. The wait is then repeated, because the gun has to be idle
    // before it can be fired.
    rig.pistol->onstart();
    weapontest::untilReady(rig, rig, rig.pistol);
    zz::GameObject* box = crate(rig.world, {0.0f, 1.6f, 3.0f});
    aimAt(rig, rig, box->transform().position());
    rig.pistol->fire();
    // The number of calls is checked apart from the sum. A single message of 102 would give the
    // right total, 3 * 34, but would not be three projectiles.
    EXPECT_EQ(box->getComponent<DamageCounter>()->calls, 3);
    EXPECT_FLOAT_EQ(box->getComponent<DamageCounter>()->total, 3 * 34.0f);
}

TEST(Shot, WhenTheLastRayHitNothingAShotDoesNothingToTheWorld) {
    WeaponRig rig;
    rig.steady(rig.pistol);
    // Ten up and one forward is a direction about 84 degrees above the horizontal, clear of the
    // floor. The forward part keeps it off the exact vertical, where a look rotation around the up
    // axis has no definite answer.
    aimAt(rig, rig, rig.firer->transform().position() + zz::Vector3(0.0f, 10.0f, 1.0f));
    ASSERT_FALSE(rig.firer->isHit());
    // Counted after aiming, because aimAt runs a frame of its own. The frame after the shot gives
    // anything created late the chance to show up in the second count.
    const int before = objectCount(rig.world);
    rig.pistol->fire();
    rig.frame();
    EXPECT_EQ(objectCount(rig.world), before);
}

struct SurfaceCase {
    const char* name;
    const char* tag;
    const char* surface;
    const char* effect;  // the impact template's file
    // Whether the effect is carried by the struck object. Blood is the one case here that is not,
    // so it does not follow the object that was hit.
    bool attached;
};

class ImpactBySurface : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(ImpactBySurface, LeavesTheSurfacesEffectOnIt) {
    const SurfaceCase& c = GetParam();
    WeaponRig rig;
    rig.steady(rig.pistol);
    zz::GameObject* wall = crate(rig.world, {0.0f, 1.6f, 3.0f}, c.tag, c.surface);
    aimAt(rig, rig, wall->transform().position());
    rig.pistol->fire();
    // The pool is looked up with the loaded prefab itself, so the test loads the same asset path
    // that the surface should lead to. A shot that chose another effect leaves this pool missing
    // or without an active member.
    auto effect = zz::Assets::load<zz::Prefab>(c.effect);
    ASSERT_NE(effect, nullptr);
    game::EffectPool* pool = rig.firer->poolOf(effect.get());
    ASSERT_NE(pool, nullptr) << "no " << c.effect;
    ASSERT_EQ(pool->activeCount(), 1);
    zz::GameObject* made = nullptr;
    rig.world.forEachObject([&](zz::GameObject& o) {
        // Only active objects count, since a pool may also hold effects that are waiting to be
        // used. The first match is kept and the walk then asks to stop.
        if (!made && o.getComponent<game::PooledEffect>() && o.activeSelf()) made = &o;
        return !made;
    });
    ASSERT_NE(made, nullptr);
    // Comparing two booleans checks both directions: an attached effect must have the wall as its
    // carrier, and the blood must have anything but the wall.
    EXPECT_EQ(made->getComponent<game::PooledEffect>()->carrier() == &wall->transform(), c.attached);
    // Its up axis stands on the struck face (the one facing the player).
    EXPECT_NEAR(glm::dot(made->transform().up(), zz::Vector3(0.0f, 0.0f, -1.0f)), 1.0f, 1e-3f);
    // The wall's centre is at z 3 and its half depth is 0.5, so the struck face lies at 3 - 0.5 =
    // 2.5.
    EXPECT_NEAR(made->transform().position().z, 2.5f, 1e-3f);
    EXPECT_NE(made->getComponentInChildren<zz::Decal>(), nullptr) << "a mark on the surface";
}

// Each row sets at most one of tag and surface, so either one alone must be enough to choose the
// effect. Metal appears once by each way and must lead to the same prefab; with neither set the
// normal impact is used.
INSTANTIATE_TEST_SUITE_P(
    Shot, ImpactBySurface,
    ::testing::Values(SurfaceCase{"Untagged", "Untagged", "", "prefabs/effects/impact_normal.json", true},
                      SurfaceCase{"MetalByTag", "metal", "", "prefabs/effects/impact_metal.json", true},
                      SurfaceCase{"MetalBySurface", "Untagged", "metal", "prefabs/effects/impact_metal.json", true},
                      SurfaceCase{"WoodBySurface", "Untagged", "wood", "prefabs/effects/impact_wood.json", true},
                      SurfaceCase{"ConcreteGround", "GROUND", "", "prefabs/effects/impact_concrete.json", true},
                      SurfaceCase{"FleshBleedsFreeOfIt", "flesh", "", "prefabs/effects/impact_blood.json", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shot, AHeadShotSendsTheHitPointAndLeavesBloodInTheWorld) {
    WeaponZombieRig rig;
    rig.steady(rig.pistol);
    // The counter sits on rig.group and not on the head, so the hit point message has to travel
    // from the struck bone to this object.
    auto* listener = rig.group->addComponent<DamageCounter>();
    zz::GameObject* head = rig.bone("Head");
    aimAt(rig, rig, head->transform().position());
    rig.pistol->fire();
    EXPECT_EQ(listener->hitvectors, 1);
    // No frame has run since the shot, so the firer still holds the ray result that the bullet
    // used, and the two points can be compared directly.
    EXPECT_NEAR(glm::distance(listener->lastHitPoint, rig.firer->hit().point), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(listener->total, 0.0f) << "a body part takes the damage through its receiver";
    auto blood = zz::Assets::load<zz::Prefab>("prefabs/effects/impact_blood.json");
    game::EffectPool* pool = rig.firer->poolOf(blood.get());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->activeCount(), 1);
}

TEST(Shot, MarksAreCappedAndTheOldestIsReused) {
    WeaponRig rig;
    rig.steady(rig.pistol);
    zz::GameObject* wall = crate(rig.world, {0.0f, 1.6f, 3.0f}, "metal");
    aimAt(rig, rig, wall->transform().position());
    // Bullets are fired straight from the ray firer, which leaves out the gun's clip and timing.
    // They all use the same ray result in the same frame, and ten more are fired than the cap
    // allows.
    for (int i = 0; i < rig.firer->maxImpacts + 10; ++i) rig.firer->firebullet();
    auto metal = zz::Assets::load<zz::Prefab>("prefabs/effects/impact_metal.json");
    game::EffectPool* pool = rig.firer->poolOf(metal.get());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->size(), rig.firer->maxImpacts);
    // Size and active count are both at the cap, so the pool holds no idle effect. The last ten
    // bullets can only have been served by taking marks already on the wall.
    EXPECT_EQ(pool->activeCount(), rig.firer->maxImpacts);
    // Destroying the wall takes its marks with it, back to the pool.
    rig.world.destroy(wall);
    rig.frames(2);
    EXPECT_EQ(pool->activeCount(), 0);
    // The pool has to keep its objects although they were carried by the wall. Had they been
    // destroyed with it, the size would fall or the pool would hold dead entries.
    EXPECT_EQ(pool->size(), rig.firer->maxImpacts);
}

TEST(Shot, AMarkMovesWithTheObjectItIsOn) {
    WeaponRig rig;
    rig.steady(rig.pistol);
    zz::GameObject* wall = crate(rig.world, {0.0f, 1.6f, 3.0f}, "wood");
    // Stretched threefold along x before the shot, so that a mark which simply inherited its
    // carrier's scale would show a wrong size at the end.
    wall->transform().setLocalScale({3.0f, 1.0f, 1.0f});
    aimAt(rig, rig, wall->transform().position());
    rig.firer->firebullet();
    zz::Decal* mark = nullptr;
    rig.world.forEachObject([&](zz::GameObject& o) {
        if (!mark) mark = o.getComponent<zz::Decal>();
        return !mark;
    });
    ASSERT_NE(mark, nullptr);
    const zz::Vector3 before = mark->transform().position();
    const zz::Vector3 scale = mark->transform().lossyScale();
    wall->transform().setPosition(wall->transform().position() + zz::Vector3(1.0f, 0.5f, 0.0f));
    wall->transform().setRotation(zz::math::euler(0.0f, 30.0f, 0.0f));
    rig.frame();
    // Takes the mark's offset from the wall's old centre, turns it by the wall's new rotation and
    // adds the new centre. A mark at (0, 1.6, 2.5) has the offset (0, 0, -0.5), which turns into
    // about (-0.25, 0, -0.433) and ends at (0.75, 2.1, 2.567). The offset is measured in world
    // units, so the wall's scale is already in it.
    const zz::Vector3 expected = wall->transform().position() + zz::math::euler(0.0f, 30.0f, 0.0f) *
                                                                     (before - zz::Vector3(0.0f, 1.6f, 3.0f));
    EXPECT_NEAR(glm::distance(mark->transform().position(), expected), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(mark->transform().lossyScale(), scale), 0.0f, 1e-4f) << "not stretched by the box";
}

TEST(Shot, AMarkFadesOutAndItsEffectGoesBackToThePool) {
    WeaponRig rig;
    rig.steady(rig.pistol);
    zz::GameObject* wall = crate(rig.world, {0.0f, 1.6f, 3.0f}, "metal");
    aimAt(rig, rig, wall->transform().position());
    rig.firer->firebullet();
    zz::Decal* mark = nullptr;
    rig.world.forEachObject([&](zz::GameObject& o) {
        if (!mark) mark = o.getComponent<zz::Decal>();
        return !mark;
    });
    ASSERT_NE(mark, nullptr);
    EXPECT_FLOAT_EQ(mark->opacity(), 1.0f);
    // Frames until the fade begins. With a life of 8 s, a fade of 2 s and frames of 0.02 s this is
    // 6 / 0.02 = 300. The check after 295 frames is still before the fade.
    const int fresh = static_cast<int>((mark->lifetime() - mark->fadeTime()) / WeaponRig::kFrame);
    rig.frames(fresh - 5);
    EXPECT_FLOAT_EQ(mark->opacity(), 1.0f);
    // Half the fade plus the five frames held back above leads to its middle: in that example 295
    // + 55 = 350 frames, or 7 s, where half the opacity is left. The tolerance absorbs a frame or
    // so lost when the divisions are cut to whole numbers.
    rig.frames(static_cast<int>(mark->fadeTime() / 2 / WeaponRig::kFrame) + 5);
    EXPECT_NEAR(mark->opacity(), 0.5f, 0.02f);
    // The other half of the fade with five frames to spare, so the life is surely over when the
    // pool is asked.
    rig.frames(static_cast<int>(mark->fadeTime() / 2 / WeaponRig::kFrame) + 5);
    auto metal = zz::Assets::load<zz::Prefab>("prefabs/effects/impact_metal.json");
    EXPECT_EQ(rig.firer->poolOf(metal.get())->activeCount(), 0);
}

TEST(Decal, OpacityHoldsThenFadesLinearlyToNothing) {
    struct Case {
        float age, expected;
    } cases[] = {{0.0f, 1.0f}, {5.9f, 1.0f}, {6.0f, 1.0f}, {7.0f, 0.5f}, {7.9f, 0.05f}, {8.0f, 0.0f}, {9.0f, 0.0f}};
    // The arguments are age, life and fade time. Inside the fade the opacity is (life - age) /
    // fade: at age 7 it is (8 - 7) / 2 = 0.5, at 7.9 it is 0.05. It is held at 1 before the fade
    // and at 0 after the end.
    for (const Case& c : cases) EXPECT_NEAR(zz::Decal::OpacityAt(c.age, 8.0f, 2.0f), c.expected, 1e-4f) << c.age;
    // A fade of zero must not be used as a divisor; up to the end of its life such a mark stays
    // fully opaque.
    EXPECT_FLOAT_EQ(zz::Decal::OpacityAt(3.0f, 8.0f, 0.0f), 1.0f) << "no fade: gone at once at the end";
    // The same division gives (2 - 1) / 5 = 0.2. A mark whose fade is longer than its life never
    // starts at full opacity.
    EXPECT_FLOAT_EQ(zz::Decal::OpacityAt(1.0f, 2.0f, 5.0f), 0.2f) << "a fade longer than the life starts at once";
}

}  // namespace
