/*
 * Tests the look-and-use controller from the player's eyes: what the ray shows on the crosshair,
 * and what a press of Hand does to the object it rests on. Each test places a box ahead, runs a
 * frame so that the ray finds it, then presses and reads the result from the managers, the
 * character, the weapon or the world. Refill boxes work by looking alone, whereas pick-ups,
 * switches and examinable objects need the press. Examining is a static mode shared by all rigs,
 * so a test that enters it also leaves it.
 */
#include "InteractionRig.h"
#include "game/core/InteractableObject.h"
#include "game/interaction/Card.h"
#include "game/interaction/DynamicObject.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/ElevatorSwitch.h"
#include "game/interaction/FlashlightBattery.h"
#include "game/interaction/Food.h"
#include "game/interaction/HealthBox.h"
#include "game/interaction/Key.h"
#include "game/interaction/AmmoBox.h"
#include "game/weapons/WeaponBase.h"
#include "game/weapons/WeaponPickable.h"
#include "game/weapons/weaponselector.h"
#include <gtest/gtest.h>

using interactiontest::InteractionRig;
using interactiontest::textOf;

namespace {

// The rig with the controller's crosshairs and sounds, so what it shows can be read.
struct LookRig : InteractionRig {
    LookRig() {
        auto ui = [&](const char* name) { return world.createGameObject(name); };
        normal = ui("Normal Crosshair");
        interactCross = ui("Interact Crosshair");
        handIcon = ui("Hand Icon");
        ray->normal_Crosshair = normal;
        ray->interact_Crosshair = interactCross;
        ray->hand = handIcon;
        // The sounds get different lengths because lastClipLength identifies the one used last by
        // its length.
        ray->CantPickup = interactiontest::beep(0.31f);
        ray->KeyPickup = {interactiontest::beep(0.32f)};
        ray->GeneralPickup = {interactiontest::beep(0.33f)};
        ray->pickupVolume = 1.0f;
        frame();
    }
    // All three objects must agree, so a mixed state satisfies neither this nor showsNormal. That
    // is why the reach test checks both instead of negating one.
    bool showsInteract() const { return interactCross->activeSelf() && handIcon->activeSelf() && !normal->activeSelf(); }
    bool showsNormal() const { return normal->activeSelf() && !interactCross->activeSelf() && !handIcon->activeSelf(); }
    // Reads the clip held by the source on the controller's object, whether or not it is still
    // sounding, and gives 0 when none has been set.
    float lastClipLength() const {
        auto* source = ray->getComponent<zz::AudioSource>();
        return source->clip() ? source->clip()->length() : 0.0f;
    }
    zz::GameObject* normal = nullptr;
    zz::GameObject* interactCross = nullptr;
    zz::GameObject* handIcon = nullptr;
};

// Looking at the key selects it and changes the crosshair at once, but its name stays off the HUD
// until Examined is set.
TEST(LookRay, AnInteractableInReachShowsTheHandAndItsNameOnlyOnceExamined) {
    LookRig rig;
    auto* key = rig.placeAhead<game::Key>("Ward Key", "Key", 1.2f);
    key->ItemName = "Ward key";
    rig.frame();
    EXPECT_TRUE(rig.showsInteract());
    EXPECT_EQ(rig.ray->raycasted_obj.get(), &key->gameObject());
    EXPECT_EQ(textOf(rig.itemName), "");
    key->Examined = true;
    rig.frame();
    EXPECT_EQ(textOf(rig.itemName), "Ward key");
}

struct ReachCase {
    const char* name;
    float ahead;
    bool interact;
};

class LookReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(LookReach, OnlyWithinTheRayLength) {
    const ReachCase c = GetParam();
    LookRig rig;
    rig.placeAhead<game::Card>("Card", "Elevator Card", c.ahead);
    rig.frame();
    EXPECT_EQ(rig.showsInteract(), c.interact);
    EXPECT_EQ(rig.showsNormal(), !c.interact);
}

// The distance is measured to the centre of a box 0.3 m deep, so the surface the ray meets is
// about 0.15 m nearer: roughly 1.55 m for the case just inside and 2.45 m for the one beyond.
INSTANTIATE_TEST_SUITE_P(LookRay, LookReach,
                         ::testing::Values(ReachCase{"Near", 0.6f, true}, ReachCase{"JustInside", 1.7f, true},
                                           ReachCase{"BeyondTwoMetres", 2.6f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Separates two cases that both lack an interactable. A ray that hits a plain wall leaves the
// crosshair as it was, while a ray that hits nothing puts the normal one back.
TEST(LookRay, APlainWallKeepsWhatTheLastFrameShowedEmptySpaceResetsIt) {
    LookRig rig;
    auto* card = rig.placeAhead<game::Card>("Card", "Elevator Card", 1.0f);
    rig.frame();
    ASSERT_TRUE(rig.showsInteract());
    // A wall without an interactable takes the card's place in the ray.
    rig.world.destroyImmediate(&card->gameObject());
    zz::GameObject* wall = rig.world.createGameObject("Wall");
    const zz::Transform& eyes = rig.child("Main Camera")->transform();
    wall->transform().setPosition(eyes.position() + eyes.forward() * 1.0f);
    wall->addComponent<zz::BoxCollider>()->setSize({2.0f, 2.0f, 0.2f});
    rig.frames(2);
    EXPECT_TRUE(rig.showsInteract());
    rig.world.destroyImmediate(wall);
    rig.frames(2);
    EXPECT_TRUE(rig.showsNormal());
}

// A door the key names, in the level.
game::DynamicObject* makeDoor(zz::World& world, bool jammed) {
    zz::GameObject* o = world.createGameObject("Ward Door");
    o->transform().setPosition({20.0f, 0.0f, 20.0f});
    auto* door = o->addComponent<game::DynamicObject>();
    // The door is either locked or jammed, never both, so each key test meets exactly one
    // obstacle.
    door->Locked = !jammed;
    door->Jammed = jammed;
    return door;
}

TEST(LookUse, TakingAKeyCountsItUnlocksItsDoorAndRemovesIt) {
    LookRig rig;
    auto* door = makeDoor(rig.world, false);
    auto* key = rig.placeAhead<game::Key>("Ward Key", "Key", 1.0f);
    // The key refers to its door directly, so the door has to be made first and linked before the
    // press.
    key->targetDoor = &door->gameObject();
    rig.frame();
    rig.press("Hand");
    rig.frame();
    EXPECT_EQ(rig.keys->Keys, 1);
    EXPECT_TRUE(door->Free);
    EXPECT_TRUE(door->wasLocked);
    EXPECT_FALSE(door->Locked);
    EXPECT_EQ(rig.world.find("Ward Key"), nullptr);
    // The pick-up sound replaced the refusal a key without a close-up copy plays first.
    EXPECT_NEAR(rig.lastClipLength(), 0.32f, 0.01f);
}

// Counting the key and freeing the door are separate effects: the count rises to 1 even though the
// jammed door keeps its state.
TEST(LookUse, AKeyForAJammedDoorStillCountsButOpensNothing) {
    LookRig rig;
    auto* door = makeDoor(rig.world, true);
    auto* key = rig.placeAhead<game::Key>("Ward Key", "Key", 1.0f);
    key->targetDoor = &door->gameObject();
    rig.frame();
    rig.press("Hand");
    EXPECT_EQ(rig.keys->Keys, 1);
    EXPECT_TRUE(door->Jammed);
    EXPECT_FALSE(door->Free);
    EXPECT_FALSE(door->wasLocked);
}

// Starting at 4 puts the limit between the two pick-ups. The second one has its own name, so the
// world can be asked whether that very battery was left behind.
TEST(LookUse, TheFifthBatteryIsTakenTheSixthStays) {
    LookRig rig;
    rig.flashlight->battery_quantity = 4;
    rig.frame();
    rig.placeAhead<game::FlashlightBattery>("Battery", "FlashlightBattery", 1.0f);
    rig.frame();
    rig.press("Hand");
    rig.frame();
    EXPECT_FLOAT_EQ(rig.flashlight->battery_quantity, 5);
    EXPECT_EQ(rig.world.find("Battery"), nullptr);
    rig.placeAhead<game::FlashlightBattery>("Sixth Battery", "FlashlightBattery", 1.0f);
    rig.frame();
    rig.press("Hand");
    rig.frame();
    EXPECT_FLOAT_EQ(rig.flashlight->battery_quantity, 5);
    EXPECT_NE(rig.world.find("Sixth Battery"), nullptr);
}

TEST(LookUse, TheElevatorAnswersOnlyOnceTheCardIsHeld) {
    LookRig rig;
    zz::GameObject* car = rig.world.createGameObject("Car");
    car->addComponent<zz::Animation>()->addClip(interactiontest::stillClip("down", 1.0f), "down");
    auto* elevator = car->addComponent<game::Elevator>();
    auto* button = rig.placeAhead<game::ElevatorSwitch>("Call Button", "Elevator", 1.0f);
    // The switch stands for floor -1 while the car is at 0, so the one ride in this test goes down
    // and only that clip is needed. As in a level load, the fields are read before the name "Car"
    // is resolved.
    nlohmann::json fields = {{"_elevator", "Car"}, {"_downClip", "down"}, {"_currentFloor", -1}};
    zz::LoadContext ctx;
    for (auto& [name, value] : fields.items()) button->type().findField(name)->read(*button, value, ctx);
    ctx.resolveReferences([&](std::string_view name) { return rig.world.find(name); });
    rig.frame();
    rig.press("Hand");
    // The press without the card leaves the car at 0, which also proves that the later move to -1
    // comes from holding the card.
    EXPECT_EQ(elevator->CurrentFloor(), 0);
    // The card is taken from the floor behind the button's place.
    button->gameObject().setActive(false);
    rig.placeAhead<game::Card>("Card", "Elevator Card", 1.0f);
    rig.frame();
    rig.press("Hand");
    EXPECT_TRUE(rig.ray->isHaveCard());
    EXPECT_EQ(textOf(rig.keyPicked), "Picked up a Elevator Card!");
    rig.frame();
    // Button and card share the same spot one metre ahead, so the button comes back just after the
    // card has been taken.
    button->gameObject().setActive(true);
    rig.frame();
    rig.press("Hand");
    EXPECT_EQ(elevator->CurrentFloor(), -1);
}

// No press is made: a frame of looking starts the refill on both the controller and the character,
// and the hand icon stays hidden. Switching the box off takes it out of the ray, and one frame
// later both must have stopped.
TEST(LookUse, RestingOnAHealthBoxStartsTheRefillOnceAndLookingAwayStopsIt) {
    LookRig rig;
    rig.character->setHealth(50.0f);
    auto* box = rig.placeAhead<game::HealthBox>("Health Box", "Health Box", 1.0f);
    rig.frame();
    EXPECT_TRUE(rig.ray->isFillingHealth());
    EXPECT_TRUE(rig.character->isFilling());
    EXPECT_FALSE(rig.handIcon->activeSelf());
    rig.frames(3);
    EXPECT_TRUE(rig.character->isFilling());
    box->gameObject().setActive(false);
    rig.frame();
    EXPECT_FALSE(rig.ray->isFillingHealth());
    EXPECT_FALSE(rig.character->isFilling());
}

// The player's health before the press, and whether the food should be gone after it.
struct FoodCase {
    const char* name;
    float health;
    bool eaten;
};

class EatFood : public ::testing::TestWithParam<FoodCase> {};

TEST_P(EatFood, WholesomeFoodHealsUnlessHealthIsFull) {
    const FoodCase c = GetParam();
    LookRig rig;
    auto* food = rig.placeAhead<game::Food>("Meat", "Food", 1.0f);
    food->value = 30.0f;
    rig.character->setHealth(c.health);
    rig.frame();
    rig.press("Hand");
    EXPECT_EQ(rig.world.find("Meat") == nullptr, c.eaten);
    // Asks just for a rise and not for an exact sum, since 99 + 30 = 129 lies above full health.
    if (c.eaten) EXPECT_GT(rig.character->Health(), c.health);
    else EXPECT_NEAR(rig.lastClipLength(), 0.31f, 0.01f);  // the refusal
}

INSTANTIATE_TEST_SUITE_P(LookUse, EatFood,
                         ::testing::Values(FoodCase{"AtFullHealthItIsRefused", 100.0f, false},
                                           FoodCase{"AtNinetyNineItIsEaten", 99.0f, true},
                                           FoodCase{"HurtItIsEaten", 30.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A close-up object turns the press from taking into examining: the close-up appears, the key in
// the level is hidden, and no key is counted. The second press brings the key back, still
// uncounted.
TEST(LookUse, AnExaminableKeyIsExaminedOnEveryPressAndNeverTaken) {
    LookRig rig;
    auto* key = rig.placeAhead<game::Key>("Ward Key", "Key", 1.0f);
    zz::GameObject* closeUp = rig.world.createGameObject("Key Close-up");
    closeUp->setActive(false);
    key->ExaminableObject = closeUp;
    key->Interactable = true;
    rig.frame();
    rig.press("Hand");
    EXPECT_TRUE(game::RaycastController::ExaminingObject);
    EXPECT_TRUE(closeUp->activeSelf());
    EXPECT_FALSE(key->gameObject().activeSelf());
    EXPECT_EQ(rig.keys->Keys, 0);
    rig.frame();
    rig.press("Hand");  // leaves the mode; the key was hidden when the ray was cast
    EXPECT_FALSE(game::RaycastController::ExaminingObject);
    EXPECT_TRUE(key->gameObject().activeSelf());
    EXPECT_EQ(rig.keys->Keys, 0);
    EXPECT_NE(rig.world.find("Ward Key"), nullptr);
}

TEST(LookUse, ExaminingRevealsTheNameAfterTheWait) {
    LookRig rig;
    rig.ray->RevealWait = 0.5f;
    auto* key = rig.placeAhead<game::Key>("Ward Key", "Key", 1.0f);
    key->ItemName = "Ward key";
    zz::GameObject* closeUp = rig.world.createGameObject("Key Close-up");
    closeUp->setActive(false);
    key->ExaminableObject = closeUp;
    rig.frame();
    rig.press("Hand");
    rig.frames(30);
    EXPECT_TRUE(key->Examined);
    EXPECT_EQ(textOf(rig.itemName), "Ward key");
    // ExaminingObject is static and the destructor of InteractionRig does not reset it, so this
    // press leaves the mode before the next test starts.
    rig.press("Hand");
}

// The 60 frames after leaving carry the time past the one-second wait, so a reveal that was still
// pending would have marked the key as examined by then.
TEST(LookUse, LeavingBeforeTheWaitRevealsNothing) {
    LookRig rig;
    rig.ray->RevealWait = 1.0f;
    auto* key = rig.placeAhead<game::Key>("Ward Key", "Key", 1.0f);
    zz::GameObject* closeUp = rig.world.createGameObject("Key Close-up");
    closeUp->setActive(false);
    key->ExaminableObject = closeUp;
    rig.frame();
    rig.press("Hand");
    rig.frames(10);
    rig.press("Hand");
    rig.frames(60);
    EXPECT_FALSE(game::RaycastController::ExaminingObject);
    EXPECT_FALSE(key->Examined);
}

// The player's selector once its first weapon is drawn.
game::WeaponBase* drawnWeapon(LookRig& rig) {
    auto* selector = rig.player->getComponentInChildren<game::weaponselector>(true);
    // Drawing takes some frames, so this waits for a current weapon but gives up after 300. The
    // result is null when there is no selector or nothing was drawn, and callers must check it
    // before use.
    for (int i = 0; i < 300 && selector && !selector->CurrentWeapon(); ++i) rig.frame();
    return selector ? selector->CurrentWeapon() : nullptr;
}

TEST(LookUse, RestingOnAnAmmoBoxRefillsTheCurrentWeaponUntilTheLookLeavesIt) {
    LookRig rig;
    game::WeaponBase* weapon = drawnWeapon(rig);
    ASSERT_NE(weapon, nullptr);
    weapon->setAmmo(0);
    auto* box = rig.placeAhead<game::AmmoBox>("Ammo Box", "Ammo Box", 1.0f);
    rig.frame();
    EXPECT_TRUE(rig.ray->isFillingAmmo());
    EXPECT_TRUE(weapon->isFilling());
    EXPECT_FALSE(rig.handIcon->activeSelf()) << "no press needed";
    rig.frames(20);
    EXPECT_GT(weapon->ammo(), 0);
    box->gameObject().setActive(false);
    rig.frame();
    EXPECT_FALSE(rig.ray->isFillingAmmo());
    EXPECT_FALSE(weapon->isFilling());
    // Read after the frame that ended the refill, so the unchanged count 20 frames later shows
    // that no refill step was left running.
    const int after = weapon->ammo();
    rig.frames(20);
    EXPECT_EQ(weapon->ammo(), after);
}

TEST(LookUse, TakingAWeaponHandsItToTheSelectorAndRemovesIt) {
    LookRig rig;
    // Waits for the first weapon, so the pick-up reaches a selector that already has one in hand.
    ASSERT_NE(drawnWeapon(rig), nullptr);
    auto* selector = rig.player->getComponentInChildren<game::weaponselector>(true);
    auto* pickup = rig.placeAhead<game::WeaponPickable>("Rifle", "Weapon", 1.0f);
    // These fields hold plain numbers and no object names, so no references have to be resolved
    // after reading them. The id 1 is what the selector is asked for at the end.
    nlohmann::json fields = {{"_id", 1}, {"_type", 3}};
    zz::LoadContext ctx;
    for (auto& [name, value] : fields.items()) pickup->type().findField(name)->read(*pickup, value, ctx);
    pickup->Interactable = true;
    rig.frame();
    rig.press("Hand");
    rig.frame();
    EXPECT_EQ(rig.world.find("Rifle"), nullptr);
    EXPECT_TRUE(selector->owns(1));
    EXPECT_EQ(selector->currentHeavy(), 1);
}

}  // namespace
