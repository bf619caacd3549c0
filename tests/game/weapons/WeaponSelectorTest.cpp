// The weapon selector on its own: six guns of the three categories under a player, built as a
// level file would hold them, and the preference store of a fresh run.
#include "tests/game/weapons/WeaponRig.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/input/Input.h"
#include "game/weapons/WeaponSelector.h"
#include <gtest/gtest.h>
#include <fstream>

using game::WeaponType;
using game::weaponselector;

namespace {

// Builds the player, its six weapons and their drop templates from JSON in a world of its own, and
// offers helpers to press buttons, select slots and count drops. A test reads the outcome from the
// selector's public state after running enough frames.
struct SelectorWorld {
    static constexpr float kFrame = 0.02f;
    // Slot categories: 0 light, 1 melee, 2 light, 3 heavy, 4 heavy, 5 melee.
    static constexpr int kTypes[6] = {2, 1, 2, 3, 3, 1};

    explicit SelectorWorld(const std::string& prefs, bool keepStore = false) {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        // The store has to be open before the objects are loaded, because the selector takes its
        // owned slots and categories from it when it starts. With keepStore the test has opened
        // the store itself and its contents are left alone.
        if (!keepStore) zz::PlayerPrefs::open(prefs);
        world.makeCurrent();
        nlohmann::json weapons = nlohmann::json::array(), drops = nlohmann::json::array(), paths, dropPaths;
        for (int i = 0; i < 6; ++i) {
            // The nested braces follow nlohmann's rule: a list made only of pairs that begin with
            // a string becomes an object, any other list an array. Each weapon's reserve is 10
            // times its slot, so slot 3 starts with 30 and can be told from the others.
            weapons.push_back({{"name", "Weapon " + std::to_string(i)},
                               {"components", {{{"type", "genericShooter"},
                                                {"fields", {{"_id", i}, {"_weaponType", kTypes[i]}, {"_player", "Player"},
                                                            {"_ammo", 10 * i}, {"_clipSize", 5}}}}}}});
            paths.push_back("Player/Weapon " + std::to_string(i));
            // Drops are inactive templates. Copies are made from them, and being inactive keeps
            // the templates themselves out of countDrops.
            drops.push_back({{"name", "Drop " + std::to_string(i)}, {"active", false},
                             {"components", {{{"type", "WeaponPickable"}, {"fields", {{"_id", i}, {"_type", kTypes[i]}}}}}}});
            dropPaths.push_back("Drops/Drop " + std::to_string(i));
        }
        // The order of the two top objects matters: the player is taken from the result by its
        // index, 1.
        const nlohmann::json objects = {
            {{"name", "Drops"}, {"children", drops}},
            {{"name", "Player"}, {"tag", "Player"}, {"position", {0, 1, 0}},
             {"components", {{{"type", "weaponselector"}, {"fields", {{"_weapons", paths}, {"_weaponDrop", dropPaths}}}}}},
             {"children", weapons}}};
        auto made = zz::ObjectSerializer::load(objects, world, nullptr, "selector test", true);
        player = made[1];
        selector = player->getComponent<weaponselector>();
        frames(30);  // the first selection
    }
    void frame() { world.runFrame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    zz::ScriptedInput& input() { return world.system<zz::Input>().script(); }
    // Holds the button for one frame. The release is set afterwards without a frame of its own, so
    // the selector can see it only once the test runs another.
    void press(const std::string& button) {
        input().setButton(button, true);
        frame();
        input().setButton(button, false);
    }
    void own(std::initializer_list<int> slots) {
        for (int s : slots) selector->setOwned(s);
    }
    // Selects a slot directly, without input or a check for ownership. The previous slot must be
    // noted before the current one is overwritten, since the routine is started with both already
    // set. Thirty frames, 0.6 s, give it time to finish.
    void select(int slot) {
        selector->previousWeapon = selector->currentWeapon;
        selector->currentWeapon = slot;
        selector->startRoutine(selector->selectWeapon(slot));
        frames(30);
        // Clears the switching interval, so that a button pressed right after this helper is not
        // ignored as too early.
        selector->nextselect = 0.0f;
    }
    // A pick-up of that slot lying in the level, as the look-and-use controller hands it over.
    game::WeaponPickable* pickup(int slot) {
        zz::Transform* drop = world.find("Drops")->transform().find("Drop " + std::to_string(slot));
        zz::GameObject* copy = world.instantiate(drop->gameObject(), {0.0f, 0.0f, 5.0f}, zz::math::identity());
        copy->transform().setParent(&world.find("Drops")->transform(), true);  // not counted as dropped
        // The copy is inactive like the template it was made from and has to be switched on to
        // count as a thing lying in the level.
        copy->setActive(true);
        return copy->getComponent<game::WeaponPickable>();
    }
    int countDrops(int slot) {
        int n = 0;
        world.forEachObject([&](zz::GameObject& o) {
            auto* p = o.getComponent<game::WeaponPickable>();
            // A weapon dropped by the player is active and has no parent. The second condition
            // leaves out the templates and the copies made by pickup(), which both hang under
            // Drops.
            if (p && p->id() == slot && o.activeSelf() && o.transform().parent() == nullptr) ++n;
            return true;
        });
        return n;
    }

    zz::World world;
    // Both pointers lead to objects inside the world above and are valid only as long as it lives.
    zz::GameObject* player = nullptr;
    weaponselector* selector = nullptr;
};

// Gives a test its own store file and removes it at the end. It must be declared before the world
// that uses it, because locals are destroyed in reverse order and the file should go last.
struct Prefs {
    std::string path = playertest::freshPrefsPath();
    ~Prefs() {
        // The overloads that take an error code do not report failures by throwing, which matters
        // in a destructor. Removing the directory simply fails if something is still in it.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::remove(std::filesystem::path(path).parent_path(), ignored);  // once empty
    }
};

struct SwitchCase {
    const char* name;
    std::vector<int> owned;
    int from;
    const char* button;
    int to;
};

class SwitchingByInput : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchingByInput, GoesToTheNextOwnedSlotOrBackToTheFirst) {
    const SwitchCase& c = GetParam();
    Prefs prefs;
    SelectorWorld w(prefs.path);
    for (int s : c.owned) w.selector->setOwned(s);
    w.select(c.from);
    // Fatal, because a wrong starting slot would make the result of the button press say nothing.
    ASSERT_EQ(w.selector->CurrentWeapon()->id(), c.from);
    w.press(c.button);
    w.frames(30);
    EXPECT_EQ(w.selector->currentWeapon, c.to);
    EXPECT_EQ(w.selector->CurrentWeapon()->id(), c.to);
    EXPECT_TRUE(w.world.find("Player")->transform().find("Weapon " + std::to_string(c.to))->gameObject().activeSelf());
}

// Slot 0 is owned from the start, as the last row shows. With 2 and 4 owned as well, Next from 2
// passes over 3 and lands on 4, Next from 4 wraps to 0, and Previous from 0 goes to 4 and not to
// the unowned 5.
INSTANTIATE_TEST_SUITE_P(
    Selector, SwitchingByInput,
    ::testing::Values(SwitchCase{"NextFromTheLastOwnedWrapsToTheFirst", {2, 4}, 4, "NextWeapon", 0},
                      SwitchCase{"NextSkipsSlotsNotOwned", {2, 4}, 2, "NextWeapon", 4},
                      SwitchCase{"PreviousFromTheFirstGoesToTheHighestOwned", {2, 4}, 0, "PreviousWeapon", 4},
                      SwitchCase{"PreviousWithNothingOwnedBelowGoesToTheFirst", {2, 4}, 2, "PreviousWeapon", 0},
                      SwitchCase{"OnlyTheFirstOwnedStaysPut", {}, 0, "NextWeapon", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Selector, ASecondSwitchWithinTheIntervalIsIgnored) {
    Prefs prefs;
    SelectorWorld w(prefs.path);
    w.own({1, 2});
    // The first selection may have started the switching interval, so it is cleared here;
    // otherwise the first press could be the one that is ignored.
    w.selector->nextselect = 0.0f;
    w.press("NextWeapon");
    w.frames(5);
    // About 0.1 s after the first press. Slot 2 is owned, so an accepted press would have moved on
    // to it and the check for slot 1 would fail.
    w.press("NextWeapon");
    w.frames(30);
    EXPECT_EQ(w.selector->currentWeapon, 1);
    w.frames(100);  // two seconds after the first
    w.press("NextWeapon");
    w.frames(30);
    EXPECT_EQ(w.selector->currentWeapon, 2);
}

TEST(Selector, HidingPutsTheWeaponAwayAndBlocksSwitchingUntilShownAgain) {
    Prefs prefs;
    SelectorWorld w(prefs.path);
    w.own({2});
    w.selector->nextselect = 0.0f;
    // Taken before hiding, so that the same object can be checked while it is put away and after
    // it returns.
    zz::GameObject& first = w.selector->CurrentWeapon()->gameObject();
    w.selector->hideweapons = true;
    w.frames(10);
    EXPECT_FALSE(first.activeSelf());
    w.press("NextWeapon");
    w.frames(30);
    // The press came while the weapons were hidden. It must be dropped, not kept for later: after
    // showing them again it is the first weapon that comes back.
    EXPECT_EQ(w.selector->currentWeapon, 0);
    w.selector->hideweapons = false;
    w.frames(10);
    EXPECT_TRUE(first.activeSelf());
    w.press("NextWeapon");
    w.frames(30);
    EXPECT_EQ(w.selector->currentWeapon, 2);
}

TEST(Selector, AmmunitionForAnotherSlotOnlyChangesTheStoredReserve) {
    Prefs prefs;
    SelectorWorld w(prefs.path);
    w.own({3});
    auto* heavy = w.world.find("Player")->transform().find("Weapon 3")->gameObject().getComponent<game::genericShooter>();
    w.selector->PickAmmo(3, 7);
    EXPECT_EQ(w.selector->reserveOf(3), 7);
    // 30 is the reserve that the fixture gave to slot 3, 10 * 3. Only the selector's record has
    // taken the 7.
    EXPECT_EQ(heavy->ammo(), 30) << "the weapon itself is put away";
    w.selector->PickAmmo(0, 4);
    EXPECT_EQ(w.selector->reserveOf(0), 4);
    EXPECT_EQ(w.selector->CurrentWeapon()->ammo(), 4) << "the selected weapon follows";
    // Slots run from 0 to 5, so 9 and -1 lie beyond the two ends. Both calls must be ignored
    // without touching the selected slot's count.
    w.selector->PickAmmo(9, 4);  // no such slot
    w.selector->PickAmmo(-1, 4);
    EXPECT_EQ(w.selector->reserveOf(0), 4);
}

struct PickCase {
    const char* name;
    std::vector<int> picks;       // in order
    std::vector<int> dropped;     // slots of which a copy lies in front of the player
    std::vector<int> ownedAfter;  // besides slot 0
    // The slot held in each category at the end, or -1 where none was picked up.
    int light, heavy, melee;
};

class PickingWeapons : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickingWeapons, KeepsOnePerCategoryAndTheStoreRemembersThemAfterARestart) {
    const PickCase& c = GetParam();
    Prefs prefs;
    {
        // The inner block ends this world before the store is opened again, so the second one has
        // only the stored values to go by.
        SelectorWorld w(prefs.path);
        for (int slot : c.picks) {
            w.selector->PickWeapon(w.pickup(slot));
            w.frames(30);
            EXPECT_EQ(w.selector->currentWeapon, slot);
        }
        // Goes through all six slots and not just the expected ones, so a drop that should not
        // have happened is noticed as well.
        for (int slot = 0; slot < 6; ++slot) {
            const bool dropped = std::find(c.dropped.begin(), c.dropped.end(), slot) != c.dropped.end();
            EXPECT_EQ(w.countDrops(slot), dropped ? 1 : 0) << "slot " << slot;
        }
        EXPECT_EQ(w.selector->currentLight(), c.light);
        EXPECT_EQ(w.selector->currentHeavy(), c.heavy);
        EXPECT_EQ(w.selector->currentMelee(), c.melee);
    }
    // A restart: every weapon once picked up is owned again, the categories as last stored.
    zz::PlayerPrefs::open(prefs.path);
    // keepStore is set because the store has just been reopened. The new world has to find its
    // state there instead of getting it from the fixture.
    SelectorWorld again(prefs.path, true);
    for (int slot : c.picks) EXPECT_TRUE(again.selector->owns(slot)) << "slot " << slot;
    // The default of -1 differs from the expected 1, so a key that was never written cannot pass
    // for a stored one.
    for (int slot : c.picks) EXPECT_EQ(zz::PlayerPrefs::getInt(weaponselector::weaponKey(slot), -1), 1);
    EXPECT_EQ(again.selector->currentLight(), c.light);
    EXPECT_EQ(again.selector->currentHeavy(), c.heavy);
    EXPECT_EQ(again.selector->currentMelee(), c.melee);
}

// In the last row 3 and 4 are both heavy, so picking 4 drops 3 while 1 and 2 stay as the melee and
// light weapons. In the second row slot 2 is light like the starting slot 0, but no copy of 0
// falls because it was never picked up.
INSTANTIATE_TEST_SUITE_P(
    Selector, PickingWeapons,
    ::testing::Values(PickCase{"OneCategoryTheSecondLightDropsTheFirst", {0, 2}, {0}, {2}, 2, -1, -1},
                      PickCase{"TwoCategoriesLiveSideBySide", {2, 3}, {}, {2, 3}, 2, 3, -1},
                      PickCase{"ThreeCategoriesThenAnotherHeavy", {1, 2, 3, 4}, {3}, {1, 2, 4}, 2, 4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Selector, TheDroppedCopyLiesOneUnitInFrontOfThePlayer) {
    Prefs prefs;
    SelectorWorld w(prefs.path);
    w.selector->PickWeapon(w.pickup(3));
    // Slots 3 and 4 are both heavy, so the second pick drops the first. No frame runs before the
    // search, so the copy must be placed by PickWeapon itself and has had no time to move.
    w.selector->PickWeapon(w.pickup(4));
    zz::GameObject* dropped = nullptr;
    w.world.forEachObject([&](zz::GameObject& o) {
        auto* p = o.getComponent<game::WeaponPickable>();
        if (p && p->id() == 3 && o.activeSelf() && !o.transform().parent()) dropped = &o;
        return !dropped;
    });
    ASSERT_NE(dropped, nullptr);
    // The player stands at (0, 1, 0), so facing along +z the copy belongs at (0, 1, 1).
    const zz::Vector3 expected = w.player->transform().position() + w.player->transform().forward();
    EXPECT_NEAR(glm::distance(dropped->transform().position(), expected), 0.0f, 1e-4f);
}

TEST(Selector, PickingWritesItsKeysBesideTheOtherStoredValuesEvenAfterADamagedFile) {
    Prefs prefs;
    // The stream is a temporary that closes at the end of this statement, so the broken text is in
    // the file before the store opens it.
    std::ofstream(prefs.path) << "{ this is not a preference file";
    zz::PlayerPrefs::open(prefs.path);
    zz::PlayerPrefs::setInt("Saved", 1);
    zz::PlayerPrefs::setFloat("Player X", 4.5f);
    {
        // keepStore is needed here: the two values set above must stay in the store while the
        // selector adds its own keys.
        SelectorWorld w(prefs.path, true);
        w.selector->PickWeapon(w.pickup(3));
    }
    // Opens the store again so that the values are read back from the file and not from what was
    // still in memory.
    zz::PlayerPrefs::open(prefs.path);
    EXPECT_EQ(zz::PlayerPrefs::getInt("Saved", -1), 1);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", 0.0f), 4.5f);
    EXPECT_EQ(zz::PlayerPrefs::getInt("Weapon3", -1), 1);
    EXPECT_EQ(zz::PlayerPrefs::getInt("CurrentHeavy", -1), 3);
    // The damaged file was kept aside, not lost.
    bool keptAside = false;
    // Looks in the store's directory for another file whose name begins with the store's own;
    // rfind with position 0 tests for that beginning. The suffix is left open.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(prefs.path).parent_path()))
        if (entry.path() != prefs.path && entry.path().filename().string().rfind(
                                               std::filesystem::path(prefs.path).filename().string(), 0) == 0) {
            keptAside = true;
            // Removed here because Prefs deletes only its own file, and the directory can go only
            // when it is empty.
            std::filesystem::remove(entry.path());
        }
    EXPECT_TRUE(keptAside);
}

// The simpler selector: a list of weapon transforms, no categories and nothing stored.
struct SimpleSelectorWorld {
    // Always opens the store, which lets the test show that nothing in it is used: a second world
    // on the same path starts afresh. The three guns are given no category.
    explicit SimpleSelectorWorld(const std::string& prefs) {
        zz::PlayerPrefs::open(prefs);
        world.makeCurrent();
        nlohmann::json weapons = nlohmann::json::array(), paths = nlohmann::json::array();
        for (int i = 0; i < 3; ++i) {
            weapons.push_back({{"name", "Gun " + std::to_string(i)},
                               {"components", {{{"type", "genericShooter"},
                                                {"fields", {{"_id", i}, {"_player", "Player"}, {"_clipSize", 5}}}}}}});
            paths.push_back("Player/Gun " + std::to_string(i));
        }
        const nlohmann::json objects = {{{"name", "Player"}, {"tag", "Player"},
                                         {"components", {{{"type", "WeaponSelector"}, {"fields", {{"Weapons", paths}}}}}},
                                         {"children", weapons}}};
        auto made = zz::ObjectSerializer::load(objects, world, nullptr, "simple selector test", true);
        // The player is the only top object, so it is the first one in the result.
        selector = made[0]->getComponent<game::WeaponSelector>();
        frames(30);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(0.02f);
    }
    zz::World world;
    game::WeaponSelector* selector = nullptr;
};

TEST(SimpleSelector, APickUpOwnsAndSelectsItsSlotButARestartOwnsOnlyTheFirst) {
    Prefs prefs;
    {
        SimpleSelectorWorld w(prefs.path);
        ASSERT_NE(w.selector->CurrentWeapon(), nullptr);
        EXPECT_EQ(w.selector->CurrentWeapon()->id(), 0);
        EXPECT_TRUE(w.world.find("Player")->transform().find("Gun 0")->gameObject().activeSelf());
        EXPECT_FALSE(w.world.find("Player")->transform().find("Gun 2")->gameObject().activeSelf());
        // This selector is given a slot number, not a pick-up object, and owns and selects the
        // slot in one step.
        w.selector->PickWeapon(2);
        w.frames(30);
        EXPECT_EQ(w.selector->CurrentWeapon()->id(), 2);
        EXPECT_TRUE(w.selector->owns(2));
        // There are only the slots 0 to 2, so 7 must leave the selection on slot 2.
        w.selector->PickWeapon(7);  // no such slot
        w.frames(30);
        EXPECT_EQ(w.selector->CurrentWeapon()->id(), 2);
        // Weapon2 is the key that the other selector would have written for this slot. Its absence
        // explains why slot 2 is lost in the restart below.
        EXPECT_FALSE(zz::PlayerPrefs::hasKey("Weapon2"));
    }
    SimpleSelectorWorld again(prefs.path);
    EXPECT_TRUE(again.selector->owns(0));
    EXPECT_FALSE(again.selector->owns(2));
}

}  // namespace
