// What every weapon shares: the refill at an ammo box, the shot's noise pulse that zombies
// hear, and the selector's HUD that follows the counts.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/ui/BulletBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Image.h"
#include <gtest/gtest.h>

using game::AITargetType;
using weapontest::set;
using weapontest::WeaponRig;
using weapontest::WeaponZombieRig;

namespace {

// The bar's object is switched on and off to show or hide it, so the tests read the active flag of
// its object and not a value of the bar.
zz::BulletBar* fillBar(WeaponRig& rig) { return rig.child("HUD/Ammo Fill Bar")->getComponent<zz::BulletBar>(); }

struct RefillCase {
    const char* name;
    bool chargable;
    int belowMax;    // the reserve starts this far below the maximum
    int stopAfter;   // frames looking at the box; 0: until full
    int gained;
};

class RefillAtAnAmmoBox : public ::testing::TestWithParam<RefillCase> {};

TEST_P(RefillAtAnAmmoBox, AddsOneCartridgePerFrameUpToTheMaximum) {
    const RefillCase& c = GetParam();
    WeaponRig rig;
    set(*rig.pistol, "_isChargable", c.chargable);
    const int start = rig.pistol->maxAmmo() - c.belowMax;
    // Loads the gun and the selector's record together. The check in each frame below compares the
    // two, so they have to start out equal; the clip keeps its present count.
    rig.load(rig.pistol, rig.pistol->currentammo(), start);
    const int clip = rig.pistol->currentammo();
    bool barSeen = false;
    rig.selector->CurrentWeapon()->StartFillAmmo();
    // Looked at straight after the start as well as after each frame, because a short fill could
    // show the bar and hide it again between later looks.
    barSeen |= fillBar(rig)->gameObject().activeSelf();
    // Without a stop the run goes a few frames past the point where the reserve is full, so that a
    // fill which went on too long would be caught. Three below the maximum gives 3 + 3 = 6.
    const int frames = c.stopAfter > 0 ? c.stopAfter : c.belowMax + 3;
    // Starts at 1 because the start call counts as the first frame. With stopAfter 10 the loop
    // runs nine frames, and ten cartridges are expected in all.
    for (int f = 1; f < frames; ++f) {
        rig.frame();
        barSeen |= fillBar(rig)->gameObject().activeSelf();
        EXPECT_EQ(rig.selector->reserveOf(0), rig.pistol->ammo()) << "frame " << f;
        EXPECT_LE(rig.pistol->ammo(), rig.pistol->maxAmmo());
    }
    // Only the case of looking away stops the fill from outside. In the others it has to end by
    // itself, which isFilling() confirms below.
    if (c.stopAfter > 0) rig.selector->CurrentWeapon()->StopFillAmmo();
    rig.frame();
    EXPECT_EQ(rig.pistol->ammo(), start + c.gained);
    EXPECT_EQ(rig.pistol->currentammo(), clip) << "the clip is not touched";
    // A weapon that cannot be charged, or one whose reserve is already full, must not show the bar
    // even for a moment.
    EXPECT_EQ(barSeen, c.chargable && c.belowMax > 0);
    EXPECT_FALSE(fillBar(rig)->gameObject().activeSelf()) << "hidden at the end";
    EXPECT_FALSE(rig.pistol->isFilling());
}

INSTANTIATE_TEST_SUITE_P(WeaponBase, RefillAtAnAmmoBox,
                         ::testing::Values(RefillCase{"NotChargableIgnoresTheBox", false, 10, 0, 0},
                                           RefillCase{"ThreeBelowTheMaximumGainsThree", true, 3, 0, 3},
                                           RefillCase{"LookingAwayAfterTenFramesKeepsTen", true, 30, 10, 10},
                                           RefillCase{"AFullReserveGainsNothing", true, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeaponBase, TheNoiseOfABurstLastsHalfASecondFromItsFirstShot) {
    WeaponRig rig;
    zz::SphereCollider* noise = rig.character->gunSoundTrigger();
    ASSERT_NE(noise, nullptr);
    EXPECT_FALSE(noise->enabled());
    // The qualified call runs the base class's fire() alone, so the noise is tested without the
    // gun's clip, timing or ray.
    rig.pistol->WeaponBase::fire();
    EXPECT_TRUE(noise->enabled());
    rig.frames(15);  // 0.3 s
    rig.pistol->WeaponBase::fire();
    rig.frames(9);  // 0.48 s after the first
    EXPECT_TRUE(noise->enabled());
    rig.frames(2);  // 0.52 s: the first shot's pulse switches it off, the second's is still waiting
    EXPECT_FALSE(noise->enabled());
    // This runs on to 0.92 s, past 0.3 + 0.5 = 0.8 s where the second shot's pulse ends. That late
    // end must leave the trigger off.
    rig.frames(20);
    EXPECT_FALSE(noise->enabled());
}

TEST(WeaponBase, AZombieBehindThePlayerHearsTheShot) {
    // The silent run is the control: with the same setup and no shot the zombie must not report an
    // audio threat, so hearing one in the other run is the shot's doing.
    for (bool shoot : {false, true}) {
        WeaponZombieRig rig({0.0f, 0.0f, -5.0f});
        rig.zombie->setEnabled(true);
        rig.frames(5);
        ASSERT_NE(rig.zombie->AudioThreat.type(), AITargetType::Audio);
        if (shoot) rig.pistol->fire();
        bool heard = false;
        // Ten frames are 0.2 s, well inside the half second for which the noise trigger stays on.
        for (int f = 0; f < 10 && !heard; ++f) {
            rig.frame();
            heard = rig.zombie->AudioThreat.type() == AITargetType::Audio;
        }
        EXPECT_EQ(heard, shoot) << (shoot ? "the shot" : "silence");
        // The zombie is told where the noise trigger is, so the remembered position must match the
        // trigger's and not just lie in its direction.
        if (heard)
            EXPECT_NEAR(glm::distance(rig.zombie->AudioThreat.position(), rig.character->gunSoundTrigger()->transform().position()),
                        0.0f, 1e-3f);
    }
}

TEST(WeaponSelectorHud, TheAmmunitionBarFollowsTheClipAndTheReserve) {
    WeaponRig rig;
    zz::GameObject* barObject = rig.child("HUD/Ammo Bar");
    auto* bar = barObject->getComponent<zz::BulletBar>();
    EXPECT_TRUE(barObject->activeSelf());
    EXPECT_EQ(bar->clipSize(), rig.pistol->clipSize());
    rig.pistol->fire();
    rig.frames(2);  // the gun writes the count after the selector has drawn this frame's
    EXPECT_EQ(bar->current(), rig.pistol->clipSize() - 1);
    EXPECT_EQ(bar->maximum(), rig.pistol->ammo());
    // Both counts are cast before dividing; as whole numbers the quotient would be 0 for a clip
    // with one cartridge missing.
    EXPECT_FLOAT_EQ(bar->fillAmount(), float(rig.pistol->clipSize() - 1) / float(rig.pistol->clipSize()));
    EXPECT_EQ(bar->currentText()->text(), std::to_string(rig.pistol->clipSize() - 1));
    EXPECT_EQ(bar->reserveText()->text(), std::to_string(rig.pistol->ammo()));
    // A weapon without ammunition (a blade registers -1) hides the bar.
    rig.selector->UpdateCurrentWeaponAmmo(-1);
    // The selector redraws the HUD during the frame, so the bar reacts to the new count only after
    // one has run.
    rig.frame();
    EXPECT_FALSE(barObject->activeSelf());
    EXPECT_NE(rig.child("HUD/Weapon Icon")->getComponent<zz::Image>()->sprite(), nullptr);
}

TEST(WeaponSelectorHud, TheCrosshairTurnsWhenTheRayMeetsADamageableTarget) {
    WeaponZombieRig rig({0.0f, 0.0f, 3.0f});
    rig.steady(rig.pistol);
    zz::GameObject* normal = rig.child("HUD/Crosshair/Normal Cross");
    zz::GameObject* target = rig.child("HUD/Crosshair/Damagable Cross");
    // aimAt runs a frame with the ray on the chest, so the selector has had a chance to swap the
    // crosses by the time it returns.
    weapontest::aimAt(rig, rig, rig.bone("Chest")->transform().position());
    EXPECT_TRUE(target->activeSelf());
    EXPECT_FALSE(normal->activeSelf());
    // Straight back along z, away from the zombie standing at z 3. Both crosses are checked each
    // time, because exactly one of them should be showing.
    weapontest::aimAt(rig, rig, rig.firer->transform().position() + zz::Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_FALSE(target->activeSelf());
    EXPECT_TRUE(normal->activeSelf());
}

}  // namespace
