// The general-purpose gun on the real player: ammunition through fire and reload, the pace of
// fire, running, the empty gun, and a reload interrupted by a switch.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include <gtest/gtest.h>

using weapontest::set;
using weapontest::WeaponRig;

namespace {

// Reloading only moves cartridges, so in each row clip and reserve add up to the same total before
// and after: 5 + 20 = 10 + 15.
struct ReloadCase {
    const char* name;
    int clip, reserve;
    int clipAfter, reserveAfter;
};

class ReloadFromTheReserve : public ::testing::TestWithParam<ReloadCase> {};

// A clip of 10 holding `clip`, reloaded from `reserve` with "Reload".
TEST_P(ReloadFromTheReserve, FillsTheClipAsFarAsTheReserveGoes) {
    const ReloadCase& c = GetParam();
    WeaponRig rig;
    set(*rig.pistol, "_clipSize", 10);
    rig.load(rig.pistol, c.clip, c.reserve);
    rig.press("Reload");
    // Waits for the length of the reload animation, with five frames to spare for the rounding
    // down.
    rig.frames(static_cast<int>(rig.pistol->reloadAnim->length / WeaponRig::kFrame) + 5);
    EXPECT_FALSE(rig.pistol->isreloading());
    EXPECT_EQ(rig.pistol->currentammo(), c.clipAfter);
    EXPECT_EQ(rig.pistol->ammo(), c.reserveAfter);
    // The reserve is kept twice, in the gun and in the selector's slot 0, and the two must agree
    // after a reload. The selector must also allow switching again, which a reload forbids while
    // it runs.
    EXPECT_EQ(rig.selector->reserveOf(0), c.reserveAfter) << "the HUD's reserve follows";
    EXPECT_EQ(rig.selector->currentammo, c.clipAfter);
    EXPECT_TRUE(rig.selector->canswitch);
}

// A half-full clip of 5 wants 5 more. A reserve of 20 gives them and keeps 15; a reserve of 3
// gives all it has, and the clip ends at 8.
INSTANTIATE_TEST_SUITE_P(Firearm, ReloadFromTheReserve,
                         ::testing::Values(ReloadCase{"HalfClipSmallReserve", 5, 3, 8, 0},
                                           ReloadCase{"HalfClipLargeReserve", 5, 20, 10, 15},
                                           ReloadCase{"EmptyClipReloadsByItself", 0, 20, 10, 10},
                                           ReloadCase{"FullClipStaysAsItIs", 10, 20, 10, 20},
                                           ReloadCase{"EmptyReserveLeavesTheClip", 4, 0, 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Firearm, HoldingFireShootsOncePerFireClipThenReloadsByItself) {
    WeaponRig rig;
    set(*rig.pistol, "_clipSize", 10);
    rig.load(rig.pistol, 10, 30);
    const float interval = rig.pistol->shotInterval();
    // Keeps the interval longer than five frames, so the gaps measured in whole frames below mean
    // something.
    ASSERT_GT(interval, 0.1f);
    std::vector<int> shotFrames;
    rig.input().setButton("Fire1", true);
    int last = rig.pistol->currentammo();
    // Ends when the reload starts; 400 frames, 8 s, is the stop in case it never does.
    for (int f = 0; f < 400 && !rig.pistol->isreloading(); ++f) {
        rig.frame();
        // A shot is recognised by the clip count falling from one frame to the next.
        if (rig.pistol->currentammo() < last) shotFrames.push_back(f);
        last = rig.pistol->currentammo();
    }
    rig.input().setButton("Fire1", false);
    ASSERT_EQ(shotFrames.size(), 10u);
    for (size_t i = 1; i < shotFrames.size(); ++i) {
        // Shots fall on whole frames, so a gap may run over the interval but not under it. With an
        // interval of 0.25 s the earliest is 13 frames, 0.26 s, and 14 frames, 0.28 s, still pass.
        const float gap = static_cast<float>(shotFrames[i] - shotFrames[i - 1]) * WeaponRig::kFrame;
        EXPECT_GE(gap, interval - 1e-4f) << "shot " << i;
        EXPECT_LE(gap, interval + 2 * WeaponRig::kFrame) << "shot " << i;
    }
    EXPECT_TRUE(rig.pistol->isreloading()) << "the empty clip starts the reload";
    EXPECT_FALSE(rig.selector->canswitch) << "no switching during a reload";
    rig.frames(100);
    EXPECT_EQ(rig.pistol->currentammo(), 10);
    EXPECT_EQ(rig.pistol->ammo(), 20);
}

TEST(Firearm, TheLastCartridgeWithAnEmptyReserveLeavesTheGunSilentUntilAmmunitionArrives) {
    WeaponRig rig;
    rig.load(rig.pistol, 1, 0);
    rig.pistol->fire();
    rig.frames(30);
    EXPECT_EQ(rig.pistol->currentammo(), 0);
    EXPECT_FALSE(rig.pistol->canfire());
    EXPECT_FALSE(rig.pistol->canreload());
    rig.input().setButton("Fire1", true);
    rig.frames(10);
    EXPECT_EQ(rig.pistol->currentammo(), 0) << "nothing fires";
    rig.input().setButton("Fire1", false);

    rig.selector->PickAmmo(0, 12);  // the selected slot: the gun's own reserve follows
    EXPECT_EQ(rig.pistol->ammo(), 12);
    rig.frame();
    // One frame is enough and no button is pressed: an empty clip with something in reserve starts
    // the reload by itself.
    EXPECT_TRUE(rig.pistol->isreloading());
    rig.frames(100);
    EXPECT_EQ(rig.pistol->currentammo(), 12);
    EXPECT_EQ(rig.pistol->ammo(), 0);
}

TEST(Firearm, ARunningPlayerCannotFireAndTheGunTilts) {
    WeaponRig rig;
    rig.input().setAxis("Vertical", 1.0f);
    rig.input().setButton("Run", true);
    rig.frames(60);
    ASSERT_EQ(rig.controller->movementStatus(), game::PlayerMoveStatus::Running);
    const int before = rig.pistol->currentammo();
    rig.input().setButton("Fire1", true);
    rig.frames(20);
    EXPECT_EQ(rig.pistol->currentammo(), before);
    EXPECT_FALSE(rig.pistol->canfire());
    const zz::Vector3 euler = zz::math::eulerAngles(rig.pistol->transform().localRotation());
    EXPECT_GT(euler.x, 5.0f) << "tilting towards runXrotation";
    // "Fire1" is still held from the running part, so the gun must resume without a fresh press
    // once the run ends.
    rig.input().setButton("Run", false);
    rig.input().setAxis("Vertical", 0.0f);
    rig.frames(40);
    EXPECT_LT(rig.pistol->currentammo(), before) << "fires again once walking";
    rig.input().setButton("Fire1", false);
}

TEST(Firearm, AimingNarrowsTheViewAndTheSpreadAndHidesTheCrosshair) {
    WeaponRig rig;
    // Fetched once at the start and kept, so the same object can be asked again while it is
    // hidden.
    zz::GameObject* crosshair = rig.child("HUD/Crosshair");
    EXPECT_TRUE(crosshair->activeSelf());
    EXPECT_FLOAT_EQ(rig.pistol->currentInaccuracy(), rig.pistol->spreadNormal);
    rig.input().setButton("Aim", true);
    // Three seconds for the view and the gun to glide into place; the view is compared with a
    // tolerance of half a degree, the spread as an exact setting.
    rig.frames(150);
    EXPECT_FLOAT_EQ(rig.pistol->currentInaccuracy(), rig.pistol->spreadAim);
    EXPECT_NEAR(zz::Camera::main()->fieldOfView(), rig.pistol->aimFOV, 0.5f);
    EXPECT_NEAR(glm::distance(rig.pistol->transform().localPosition(), rig.pistol->aimposition), 0.0f, 1e-3f);
    EXPECT_FALSE(crosshair->activeSelf());
    // The gun must hand its spread on to the component that does the firing; otherwise aiming
    // would change only the gun's own figure.
    EXPECT_FLOAT_EQ(rig.firer->inaccuracy, rig.pistol->spreadAim);
    rig.input().setButton("Aim", false);
    rig.frames(150);
    EXPECT_NEAR(zz::Camera::main()->fieldOfView(), rig.pistol->normalFOV, 0.5f);
    EXPECT_TRUE(crosshair->activeSelf());
}

TEST(Firearm, ASwitchInTheMiddleOfAReloadRunsTheReloadAgainWhenTheGunComesBack) {
    WeaponRig rig;
    rig.load(rig.pistol, 2, 20);
    rig.press("Reload");
    ASSERT_TRUE(rig.pistol->isreloading());
    rig.frames(5);
    // A pick-up switches even during a reload (input cannot: the selector refuses).
    game::WeaponPickable* none = nullptr;
    rig.selector->PickWeapon(none);  // nothing picked: no switch
    EXPECT_EQ(rig.selector->currentWeapon, 0);
    // Zeroed so that the refusal checked next can be put down to the reload alone.
    rig.selector->nextselect = 0.0f;
    rig.press("NextWeapon");
    EXPECT_EQ(rig.selector->currentWeapon, 0) << "switching by input waits for the reload";

    // The selector's own routine, as a weapon pick-up starts it.
    rig.selector->previousWeapon = 0;
    // Both indices are set by hand before the routine starts, since the routine itself is given
    // only the new one.
    rig.selector->currentWeapon = 1;
    rig.selector->startRoutine(rig.selector->selectWeapon(1));
    rig.frames(60);
    ASSERT_EQ(rig.selector->CurrentWeapon(), rig.rifle);
    EXPECT_TRUE(rig.pistol->isreloading()) << "left half done";
    // Cartridges change place only when a reload finishes, so one cut short leaves the clip at 2
    // and loses nothing.
    EXPECT_EQ(rig.pistol->currentammo(), 2);

    rig.selector->previousWeapon = 1;
    rig.selector->currentWeapon = 0;
    rig.selector->startRoutine(rig.selector->selectWeapon(0));
    rig.frames(30);
    EXPECT_TRUE(rig.pistol->isreloading()) << "runs again from its start";
    rig.frames(100);
    EXPECT_FALSE(rig.pistol->isreloading());
    // The clip of 12 took 10 from the reserve of 20: the reload counted once, although it was
    // started twice.
    EXPECT_EQ(rig.pistol->currentammo(), 12);
    EXPECT_EQ(rig.pistol->ammo(), 10);
    EXPECT_TRUE(rig.selector->canswitch) << "switching by input works again";
}

}  // namespace

namespace {

TEST(Firearm, EachShotThrowsACaseOutOfThePortThatVanishesLaterAndIsReused) {
    WeaponRig rig;
    game::EffectPool& shells = rig.pistol->shellPool();
    rig.load(rig.pistol, 12, 60);
    rig.pistol->fire();
    rig.frames(5);  // the fire clip's event ejects the case
    ASSERT_EQ(shells.activeCount(), 1);
    zz::GameObject* spent = nullptr;
    // The walk stops at the first active case, as the callback returns false once one is found.
    // The count of 1 checked before makes it the case from this shot.
    rig.world.forEachObject([&](zz::GameObject& o) {
        if (!spent && o.name() == "Shell" && o.activeSelf()) spent = &o;
        return !spent;
    });
    ASSERT_NE(spent, nullptr);
    // The case has flown for at most five frames, 0.1 s, so it must still be close to the gun.
    const zz::Vector3 port = rig.child("Main Camera/Weapons/Pistol")->transform().position();
    EXPECT_LT(glm::distance(spent->transform().position(), port), 1.0f) << "out of the gun";
    EXPECT_GT(glm::length(spent->getComponent<zz::Rigidbody>()->velocity()), 0.1f) << "thrown";
    rig.frames(static_cast<int>(7.0f / WeaponRig::kFrame));
    EXPECT_EQ(shells.activeCount(), 0) << "gone after a while";

    // Held fire: never more cases than the pool holds.
    rig.input().setButton("Fire1", true);
    rig.frames(200);
    rig.input().setButton("Fire1", false);
    EXPECT_LE(shells.size(), rig.pistol->maxShells);
    // Several cases must be out at once, so that the limit above is not met merely because nothing
    // was thrown.
    EXPECT_GT(shells.activeCount(), 3);
}

}  // namespace
