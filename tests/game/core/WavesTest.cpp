// Waves and checkpoints on the real player prefab, real trigger volumes and the real zombie
// prefab: a wave starts once, stores its checkpoint on the first physics step after its last
// zombie group is gone and never again, in this run or the next; a zombie wakes a wave as the
// player does; the start marker and a stored checkpoint place the player; the end trigger,
// the distance activation, the objects that outlive a scene load, the cursor and the loading
// step.
#include "PlayerRig.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ai/AIDisableOnDead.h"
#include "game/core/GameOverTrigger.h"
#include "game/core/MyUIManager.h"
#include "game/core/NOX_UIFade.h"
#include "game/core/ObjectManager.h"
#include "game/core/PlayerStart.h"
#include "game/core/WaveTrigger.h"
#include "game/interaction/DynamicObject.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using game::WaveTrigger;
using playertest::PlayerRig;
using WaveState = WaveTrigger::WaveState;

namespace {

constexpr float kPlayerY = 0.92f;

// A wave group named `name` across z = 10 (a volume 10 m wide and 2 m deep), its checkpoint at
// (1, 0.92, 12) and `zombies` groups, each a plain object with the disable-on-death component
// (what the wave counts), or copies of the real zombie prefab.
nlohmann::json waveEntry(const std::string& name, int zombies, bool realZombies = false, float zombieZ = 20.0f) {
    nlohmann::json children = nlohmann::json::array();
    nlohmann::json zombieRefs = nlohmann::json::array();
    for (int i = 0; i < zombies; ++i) {
        const std::string zname = "Zombie " + std::to_string(i + 1);
        zombieRefs.push_back(name + "/" + zname);
        nlohmann::json position = {-3.0f + 3.0f * i, 0.0f, zombieZ};
        if (realZombies)
            children.push_back({{"prefab", "prefabs/zombie.json"}, {"name", zname}, {"position", position}});
        else
            children.push_back({{"name", zname}, {"position", position}, {"components", {{{"type", "AIDisableOnDead"}}}}});
    }
    children.push_back({{"name", "Trigger"}, {"position", {0, 1.5, 10}}, {"scale", {10, 3, 2}},
                        {"components", {{{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}}}},
                                        {{"type", "WaveTrigger"},
                                         {"fields", {{"_checkpoint", name + "/Checkpoint"}, {"zombies", zombieRefs}}}}}}});
    children.push_back({{"name", "Checkpoint"}, {"position", {1, kPlayerY, 12}}});
    return {{"name", name}, {"children", children}};
}

struct WaveRig : PlayerRig {
    explicit WaveRig(int zombies, bool realZombies = false, const std::function<void()>& beforeStart = {},
                     const std::string& name = "Ward Wave")
        : PlayerRig(true, {0.0f, kPlayerY, 0.0f}, beforeStart) {
        const nlohmann::json objects = nlohmann::json::array({waveEntry(name, zombies, realZombies)});
        group = zz::ObjectSerializer::load(objects, world, nullptr, "wave test", true).front();
        wave = group->getComponentInChildren<WaveTrigger>();
        frame();
    }
    zz::GameObject* zombie(int i) const {
        zz::Transform* t = group->transform().find("Zombie " + std::to_string(i));
        return t ? &t->gameObject() : nullptr;
    }
    void walkInto() {
        player->transform().setPosition({0.0f, kPlayerY, 10.0f});
        frames(3);
    }
    void walkOut() {
        player->transform().setPosition({0.0f, kPlayerY, 0.0f});
        frames(3);
    }
    bool saved() const { return zz::PlayerPrefs::getInt("Saved", -1) == 1; }
    bool noticeShown() const {
        zz::GameObject* text = child("HUD/Saved Text");
        return text && text->getComponent<game::NOX_UIFade>()->TextIn;
    }

    zz::GameObject* group = nullptr;
    WaveTrigger* wave = nullptr;
};

TEST(WaveTrigger, SleepsUntilEnteredAndStartsOnceHoweverOftenItIsEntered) {
    WaveRig rig(2);
    EXPECT_EQ(rig.wave->state(), WaveState::Asleep);
    EXPECT_EQ(rig.wave->waveKey(), "Ward Wave");
    EXPECT_FALSE(rig.zombie(1)->activeSelf());
    EXPECT_FALSE(rig.zombie(2)->activeSelf());
    rig.frames(20);  // nobody in the volume: still asleep, nothing stored
    EXPECT_EQ(rig.wave->state(), WaveState::Asleep);
    EXPECT_FALSE(rig.saved());

    rig.walkInto();
    EXPECT_EQ(rig.wave->state(), WaveState::Running);
    EXPECT_TRUE(rig.zombie(1)->activeSelf());
    EXPECT_TRUE(rig.zombie(2)->activeSelf());

    // A second start would wake this one again; entering again, or a door's "Action", does not.
    rig.zombie(2)->setActive(false);
    rig.walkOut();
    rig.walkInto();
    rig.wave->gameObject().sendMessage("Action");
    rig.frames(2);
    EXPECT_FALSE(rig.zombie(2)->activeSelf());
    EXPECT_EQ(rig.wave->state(), WaveState::Running);
}

TEST(WaveTrigger, ADoorsActionWakesTheWave) {
    WaveRig rig(2);
    rig.wave->gameObject().sendMessage("Action");
    EXPECT_TRUE(rig.zombie(1)->activeSelf());
    EXPECT_EQ(rig.wave->state(), WaveState::Running);
}

TEST(WaveTrigger, StoresOneCheckpointOnTheFirstStepAfterTheLastOfThreeGroupsIsGone) {
    WaveRig rig(3);
    rig.walkInto();
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(rig.saved());
        EXPECT_EQ(zz::PlayerPrefs::getInt("Ward Wave", -1), -1);
        rig.world.destroy(rig.zombie(i));
        rig.frame();  // removed at the end of this frame
        if (i < 3) {
            rig.frames(5);
            EXPECT_FALSE(rig.saved());
            EXPECT_EQ(rig.wave->state(), WaveState::Running);
        }
    }
    rig.frame();  // the first physics step with no group left
    EXPECT_TRUE(rig.saved());
    EXPECT_EQ(zz::PlayerPrefs::getInt("Ward Wave", -1), 1);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", -100.0f), 1.0f);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player Y", -100.0f), kPlayerY);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player Z", -100.0f), 12.0f);
    EXPECT_EQ(rig.wave->state(), WaveState::Cleared);
    EXPECT_TRUE(rig.noticeShown());

    // Never again in this run: a moved checkpoint is not written.
    rig.group->transform().find("Checkpoint")->setPosition({7.0f, kPlayerY, 7.0f});
    rig.walkOut();
    rig.walkInto();
    rig.frames(20);
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", -100.0f), 1.0f);
}

TEST(WaveTrigger, ADeadZombiesRemovalClearsTheWave) {
    WaveRig rig(1);
    rig.walkInto();
    rig.zombie(1)->sendMessage("OnDead");
    rig.frames(static_cast<int>(game::AIDisableOnDead::kRemoveDelay / PlayerRig::kFrame) - 10);
    EXPECT_FALSE(rig.saved());
    rig.frames(20);
    EXPECT_TRUE(rig.saved());
}

TEST(WaveTrigger, AWaveClearedInAnEarlierRunStaysAsleepAndStoresNothing) {
    // The earlier run's store, with the checkpoint of a later wave.
    auto earlier = [] {
        zz::PlayerPrefs::setInt("Ward Wave", 1);
        zz::PlayerPrefs::setInt("Saved", 1);
        zz::PlayerPrefs::setFloat("Player X", 30.0f);
        zz::PlayerPrefs::setFloat("Player Y", kPlayerY);
        zz::PlayerPrefs::setFloat("Player Z", 30.0f);
    };
    WaveRig rig(2, false, earlier);
    EXPECT_EQ(rig.wave->state(), WaveState::Cleared);
    EXPECT_TRUE(rig.wave->isEnabled());
    rig.walkInto();
    rig.frames(20);
    EXPECT_FALSE(rig.zombie(1)->activeSelf());
    EXPECT_FALSE(rig.zombie(2)->activeSelf());
    EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", -100.0f), 30.0f);
    EXPECT_FALSE(rig.noticeShown());
}

TEST(WaveTrigger, WithoutZombiesUnderItsGroupAStartedWaveIsClearedAtOnce) {
    WaveRig rig(0);
    rig.frames(5);
    EXPECT_FALSE(rig.saved());  // not started: nothing
    rig.walkInto();
    EXPECT_TRUE(rig.saved());
    EXPECT_EQ(rig.wave->state(), WaveState::Cleared);
}

TEST(WaveTrigger, TheCheckpointIsStoredWithoutAHud) {
    WaveRig rig(0);
    rig.world.destroy(rig.child("HUD"));
    rig.frame();
    ASSERT_EQ(game::MyUIManager::Instance(), nullptr);
    rig.walkInto();
    EXPECT_TRUE(rig.saved());
}

// A group named like one of the game's own keys would overwrite it: the wave still plays
// and stores the checkpoint once, but keeps its own clearing to this run and says why.
TEST(WaveTrigger, AGroupNamedLikeAFixedKeyNeverOverwritesIt) {
    for (const char* name : {"Player X", "Weapon3", "CurrentLight"}) {
        SCOPED_TRACE(name);
        zz::Log::clear();
        WaveRig rig(0, false, {}, name);
        bool explained = false;
        for (const std::string& line : zz::Log::lines()) explained = explained || line.find("own preference keys") != std::string::npos;
        EXPECT_TRUE(explained);
        zz::PlayerPrefs::setInt("Weapon3", 1);
        zz::PlayerPrefs::setInt("CurrentLight", 2);
        rig.walkInto();
        rig.frames(5);
        EXPECT_TRUE(rig.saved());
        EXPECT_FLOAT_EQ(zz::PlayerPrefs::getFloat("Player X", -100.0f), 1.0f);
        EXPECT_EQ(zz::PlayerPrefs::getInt("Weapon3", -1), 1);
        EXPECT_EQ(zz::PlayerPrefs::getInt("CurrentLight", -1), 2);
        EXPECT_EQ(rig.wave->state(), WaveState::Cleared);
    }
}

TEST(WaveTrigger, ReservedKeysAreTheStoresFixedOnes) {
    for (const char* k : {"Player X", "Player Y", "Player Z", "Saved", "Weapon0", "Weapon12", "CurrentMelee", "CurrentLight",
                          "CurrentHeavy"})
        EXPECT_TRUE(game::IsReservedPreferenceKey(k)) << k;
    for (const char* k : {"Wave 1", "Weapon", "Weapons", "Weapon 3", "Saved Wave", "player x"})
        EXPECT_FALSE(game::IsReservedPreferenceKey(k)) << k;
}

// A zombie of another wave (or one that was never asleep) walking through the volume wakes
// the wave just as the player does; here the real zombie prefab, its colliders and all.
TEST(WaveTrigger, AZombieEnteringTheVolumeStartsTheWave) {
    WaveRig rig(2);
    zz::GameObject* stray = zz::Prefab::fromFile(zz::Assets::path("prefabs/zombie.json"))
                                ->instantiate(rig.world, {0.0f, 0.0f, 60.0f}, zz::math::identity());
    ASSERT_NE(stray, nullptr);
    rig.frames(10);
    EXPECT_EQ(rig.wave->state(), WaveState::Asleep);
    // The player stays well away; the zombie comes into the volume.
    stray->transform().setPosition({0.0f, 0.0f, 10.0f});
    rig.frames(3);
    EXPECT_EQ(rig.wave->state(), WaveState::Running);
    EXPECT_TRUE(rig.zombie(1)->activeSelf());
    EXPECT_LT(rig.player->transform().position().z, 1.0f);
}

// The real zombie prefab counts as present while its group stands, even when the zombie is
// laid out by damage; the wave is cleared once the group is removed.
TEST(WaveTrigger, RealZombieGroupsHoldTheWaveUntilTheyAreRemoved) {
    WaveRig rig(2, true);
    EXPECT_FALSE(rig.zombie(1)->activeSelf());
    rig.walkInto();
    EXPECT_TRUE(rig.zombie(1)->activeSelf());
    rig.frames(10);
    EXPECT_FALSE(rig.saved());
    rig.world.destroy(rig.zombie(1));
    rig.frames(3);
    EXPECT_FALSE(rig.saved());
    rig.world.destroy(rig.zombie(2));
    rig.frames(3);
    EXPECT_TRUE(rig.saved());
}

// A ward door whose trigger is the wave's volume wakes the wave as it opens, not as it shuts.
TEST(WaveTrigger, OpeningADoorWakesTheWaveBehindIt) {
    WaveRig rig(2);
    const nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Ward Door", "position": [0, 1, 20],
       "components": [{"type": "DynamicObject", "fields": {"isDoor": true, "Free": true, "trigger": "/Ward Wave/Trigger"}}]}
    ])");
    zz::GameObject* door = zz::ObjectSerializer::load(objects, rig.world, nullptr, "door", true).front();
    rig.frames(2);
    EXPECT_EQ(rig.wave->state(), WaveState::Asleep);
    door->getComponent<game::DynamicObject>()->doorOpenClose();
    EXPECT_EQ(rig.wave->state(), WaveState::Running);
    EXPECT_TRUE(rig.zombie(1)->activeSelf());
}

// A zombie's sensor sphere reaches far beyond its body, and the player's running steps make a
// 4.5 m noise sphere: volumes like these passing through do not wake a wave.
TEST(WaveTrigger, SensorAndNoiseVolumesDoNotWakeIt) {
    WaveRig rig(2);
    const nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Noise", "position": [0, 1, 30], "tag": "AI Sound Emitter",
       "components": [{"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 4.5}}]}
    ])");
    zz::GameObject* noise = zz::ObjectSerializer::load(objects, rig.world, nullptr, "noise", true).front();
    rig.frames(3);
    noise->transform().setPosition({0.0f, 1.0f, 10.0f});
    rig.frames(5);
    EXPECT_EQ(rig.wave->state(), WaveState::Asleep);
    EXPECT_FALSE(rig.zombie(1)->activeSelf());
}

// A wave far off under a distance manager comes alive as the player nears it; its zombies
// sleep on until the player walks into its volume, not a frame of theirs in between.
TEST(WaveTrigger, AWaveUnderADistanceManagerWakesOnlyWhenEntered) {
    PlayerRig rig;
    nlohmann::json wave = waveEntry("Far Wave", 2, true);
    const nlohmann::json objects = {{{"name", "Parts"}, {"position", {0, 0, 0}},
                                     {"components", {{{"type", "ObjectManager"}, {"fields", {{"_distance", 15}}}}}},
                                     {"children", {wave}}}};
    zz::GameObject* parts = zz::ObjectSerializer::load(objects, rig.world, nullptr, "far wave", true).front();
    // The group's own position is its origin: move it 30 m off.
    zz::Transform* group = parts->transform().find("Far Wave");
    group->setPosition({0.0f, 0.0f, 30.0f});
    rig.frames(3);
    ASSERT_FALSE(group->gameObject().activeSelf());
    rig.player->transform().setPosition({0.0f, kPlayerY, 20.0f});
    for (int i = 0; i < 5; ++i) {
        rig.frame();
        SCOPED_TRACE(i);
        ASSERT_TRUE(group->gameObject().activeSelf());
        EXPECT_FALSE(group->find("Zombie 1")->gameObject().activeSelf());
        EXPECT_FALSE(group->find("Zombie 2")->gameObject().activeSelf());
    }
    WaveTrigger* trigger = group->gameObject().getComponentInChildren<WaveTrigger>();
    EXPECT_EQ(trigger->state(), WaveState::Asleep);
    rig.player->transform().setPosition({0.0f, kPlayerY, 40.0f});  // into its volume at z 40
    rig.frames(3);
    EXPECT_EQ(trigger->state(), WaveState::Running);
    EXPECT_TRUE(group->find("Zombie 1")->gameObject().activeSelf());
}

// ---- the start marker and the stored checkpoint ----

struct StartCase {
    const char* name;
    bool playerInScene;
    bool checkpoint;
    zz::Vector3 expected;
};

class PlayerStartPlacement : public ::testing::TestWithParam<StartCase> {};

TEST_P(PlayerStartPlacement, PlacesThePlayer) {
    const StartCase& c = GetParam();
    zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
    const std::string prefs = playertest::freshPrefsPath();
    zz::PlayerPrefs::open(prefs);
    if (c.checkpoint) {
        zz::PlayerPrefs::setFloat("Player X", 6.0f);
        zz::PlayerPrefs::setFloat("Player Y", kPlayerY);
        zz::PlayerPrefs::setFloat("Player Z", -4.0f);
    }
    zz::World world;
    world.makeCurrent();
    nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "GameSceneManager", "components": [{"type": "GameSceneManager"}]},
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
      {"name": "Start", "position": [-3, 0.92, 2],
       "components": [{"type": "PlayerStart", "fields": {"originalPlayerPrefab": "prefabs/player.json"}}]}
    ])");
    // The scene's own player stands elsewhere, after the marker in the scene's order.
    if (c.playerInScene) objects.push_back({{"prefab", "prefabs/player.json"}, {"position", {10, 0.92, 10}}});
    zz::SceneFile scene = zz::SceneFile::fromJson({{"name", "Start Test"}, {"objects", objects}}, "start test");
    world.system<zz::SceneManager>().loadNow(scene);
    for (int i = 0; i < 5; ++i) world.runFrame(0.02f);
    const std::vector<zz::GameObject*> players = world.findGameObjectsWithTag("Player");
    ASSERT_EQ(players.size(), 1u);
    const zz::Vector3 at = players.front()->transform().position();
    EXPECT_NEAR(at.x, c.expected.x, 0.02f);
    EXPECT_NEAR(at.z, c.expected.z, 0.02f);
    EXPECT_NEAR(at.y, kPlayerY, 0.1f);
    std::error_code ignored;
    std::filesystem::remove(prefs, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerStartPlacement,
    ::testing::Values(StartCase{"ScenePlayerGoesToTheMarker", true, false, {-3, 0, 2}},
                      StartCase{"ScenePlayerGoesToTheCheckpointAfterTheMarker", true, true, {6, 0, -4}},
                      StartCase{"NoPlayerOneIsMadeAtTheMarker", false, false, {-3, 0, 2}},
                      StartCase{"NoPlayerOneIsMadeAndGoesToTheCheckpoint", false, true, {6, 0, -4}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the end of the level ----

TEST(GameOverTrigger, ThePlayerEndsTheGameAnythingElseDoesNot) {
    PlayerRig rig;
    const nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Exit", "position": [0, 1.5, 10], "scale": [10, 3, 2],
       "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}, {"type": "GameOverTrigger"}]},
      {"name": "Crate", "position": [0, 5, 20], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]}
    ])");
    auto made = zz::ObjectSerializer::load(objects, rig.world, nullptr, "exit test", true);
    rig.frame();
    // A falling crate lands in the volume: nothing.
    made[1]->transform().setPosition({0.0f, 2.0f, 10.0f});
    rig.frames(10);
    EXPECT_FALSE(rig.child("HUD/End Game Panel")->activeSelf());
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 1.0f);
    rig.player->transform().setPosition({-3.0f, kPlayerY, 10.0f});
    rig.frames(2);
    EXPECT_TRUE(rig.child("HUD/End Game Panel")->activeSelf());
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 0.0f);
}

// ---- distance activation ----

struct DistanceCase {
    const char* name;
    zz::Vector3 offset;
    bool active;
};

class ObjectManagerReach : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(ObjectManagerReach, ActivatesChildrenWithinItsDistance) {
    const DistanceCase& c = GetParam();
    zz::World world;
    world.makeCurrent();
    const nlohmann::json objects = {
        {{"name", "Watcher"}, {"position", {0, 0, 0}}},
        {{"name", "Parts"},
         {"components", {{{"type", "ObjectManager"}, {"fields", {{"_distance", 40}, {"player", "Watcher"}}}}}},
         {"children", {{{"name", "Part"}, {"position", {c.offset.x, c.offset.y, c.offset.z}}, {"active", !c.active}}}}}};
    auto made = zz::ObjectSerializer::load(objects, world, nullptr, "reach test", true);
    world.runFrame(0.02f);
    EXPECT_EQ(world.find("Parts")->transform().child(0)->gameObject().activeSelf(), c.active);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectManagerReach,
                         ::testing::Values(DistanceCase{"AtExactlyItsDistance", {40, 0, 0}, true},
                                           DistanceCase{"JustPastIt", {40.01f, 0, 0}, false},
                                           DistanceCase{"AtItsDistanceOnASlant", {0, 24, -32}, true},
                                           DistanceCase{"OnTheWatcher", {0, 0, 0}, true},
                                           DistanceCase{"FarAway", {0, 0, 400}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectManager, FindsThePlayerByTagAndFollowsHim) {
    PlayerRig rig;
    const nlohmann::json objects = nlohmann::json::parse(R"([
      {"name": "Parts", "components": [{"type": "ObjectManager", "fields": {"_distance": 10}}],
       "children": [{"name": "Near", "position": [0, 0, 5]}, {"name": "Far", "position": [0, 0, 30]}]}
    ])");
    zz::GameObject* parts = zz::ObjectSerializer::load(objects, rig.world, nullptr, "parts test", true).front();
    rig.frame();
    zz::GameObject& nearPart = parts->transform().child(0)->gameObject();
    zz::GameObject& farPart = parts->transform().child(1)->gameObject();
    EXPECT_TRUE(nearPart.activeSelf());
    EXPECT_FALSE(farPart.activeSelf());
    rig.player->transform().setPosition({0.0f, kPlayerY, 28.0f});
    rig.frames(2);
    EXPECT_FALSE(nearPart.activeSelf());
    EXPECT_TRUE(farPart.activeSelf());
}

// ---- objects that outlive a scene load, the cursor, the loading step ----

TEST(Persistent, ItsObjectSurvivesASceneLoadAndOthersDoNot) {
    zz::World world;
    world.makeCurrent();
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadNow(zz::SceneFile::fromJson(nlohmann::json::parse(R"({"name": "First", "objects": [
      {"name": "Music", "components": [{"type": "Persistent"}], "children": [{"name": "Track"}]},
      {"name": "Lamp"}]})"), "first"));
    scenes.loadNow(zz::SceneFile::fromJson(nlohmann::json::parse(R"({"name": "Second", "objects": [{"name": "Door"}]})"),
                                           "second"));
    world.runFrame(0.02f);
    EXPECT_NE(world.find("Music"), nullptr);
    EXPECT_NE(world.find("Track"), nullptr);
    EXPECT_EQ(world.find("Lamp"), nullptr);
    EXPECT_NE(world.find("Door"), nullptr);
}

TEST(HideMouse, HidesAndHoldsTheCursorWhenTheLevelStarts) {
    zz::Cursor::setVisible(true);
    zz::Cursor::setLocked(false);
    zz::World world;
    world.makeCurrent();
    zz::ObjectSerializer::load(nlohmann::json::parse(R"([{"name": "Cursor", "components": [{"type": "HideMouse"}]}])"),
                               world, nullptr, "cursor test", true);
    EXPECT_FALSE(zz::Cursor::visible());
    EXPECT_TRUE(zz::Cursor::locked());
    zz::Cursor::setVisible(true);
    zz::Cursor::setLocked(false);
}

TEST(Load, StartsTimeAndSoundAgainAndAsksForTheLevel) {
    zz::World world;
    world.makeCurrent();
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    scenes.loadBuildList(zz::BuildList::defaultPath());
    zz::Time::setTimeScale(0.0f);  // as a game-over panel leaves them
    zz::Audio::setGlobalVolume(0.0f);
    scenes.loadNow("Loading");
    world.runFrame(0.02f);
    EXPECT_FLOAT_EQ(zz::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(zz::Audio::globalVolume(), 1.0f);
    EXPECT_EQ(scenes.sceneName(), "WaveTest");
}

}  // namespace

namespace {

// A level missing from the build list, or one whose file is broken, is logged and the player
// is sent back to the main menu instead of staying on the loading screen.
TEST(Load, ALevelThatCannotBeLoadedLeadsBackToTheMenu) {
    for (const char* level : {"Nowhere", "Broken"}) {
        SCOPED_TRACE(level);
        zz::World world;
        world.makeCurrent();
        zz::SceneManager& scenes = world.system<zz::SceneManager>();
        scenes.setBuildList(zz::BuildList({{"Menu", "scenes/Menu.json"}, {"Loading", "scenes/Loading.json"},
                                           {"Broken", "scenes/no_such_level.json"}}));
        zz::Log::clear();
        scenes.loadNow(zz::SceneFile::fromJson(
            {{"name", "Loading"}, {"objects", {{{"name", "Load"}, {"components", {{{"type", "Load"}, {"fields", {{"_level", level}}}}}}}}}},
            "loading test"));
        for (int i = 0; i < 4 && scenes.sceneName() != "Menu"; ++i) world.runFrame(0.02f);
        EXPECT_EQ(scenes.sceneName(), "Menu");
        bool logged = false;
        for (const std::string& line : zz::Log::lines()) logged = logged || line.find("back to the main menu") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

}  // namespace
