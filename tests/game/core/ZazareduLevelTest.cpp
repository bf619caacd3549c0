// The level as it stands after loading: its waves, keys, doors, lift, card and exit are wired so
// the game can be finished, and its navigation mesh lets the zombies walk both floors.
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectSerializer.h"
#include "engine/core/SerializeContext.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/render/Portal.h"
#include "engine/render/Room.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"
#include "game/ai/AIDisableOnDead.h"
#include "game/bot/BotGoal.h"
#include "game/bot/BotRoute.h"
#include "game/core/GameOverTrigger.h"
#include "game/core/PlayerStart.h"
#include "game/core/WaveTrigger.h"
#include "game/interaction/Card.h"
#include "game/interaction/DynamicObject.h"
#include "game/interaction/Elevator.h"
#include "game/interaction/ElevatorSwitch.h"
#include "game/interaction/Key.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The ground floor is at y = 0, the lower one at y = -4.
bool onGroundFloor(const zz::Vector3& p) { return p.y > -1.0f && p.y < 3.0f; }

// A designer field as the scene file would hold it (references as object paths).
nlohmann::json field(const zz::Component& c, const char* name) {
    const zz::FieldInfo* f = c.type().findField(name);
    if (!f) return nullptr;
    zz::SaveContext ctx;
    ctx.pathOf = [](const zz::GameObject* o) { return o ? zz::ObjectSerializer::pathOf(*o) : std::string(); };
    nlohmann::json out;
    f->write(c, out, ctx);
    return out.contains(name) ? out[name] : out;
}

std::string stripSlash(std::string path) {
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    return path;
}

class ZazareduLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        zz::Audio::setDefaultOutput(zz::AudioOutput::Silent);
        fs::create_directories(dir());
        zz::PlayerPrefs::open((dir() / "prefs.json").string());
        world = new zz::World;
        world->makeCurrent();
        world->system<zz::NavigationSystem>().setCacheDirectory({});
        zz::SceneManager& scenes = world->system<zz::SceneManager>();
        scenes.loadBuildList(zz::BuildList::defaultPath());
        scenes.loadNow("Zazaredu");
        for (int i = 0; i < 3; ++i) world->runFrame(0.02f);
    }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
        std::error_code ignored;
        fs::remove_all(dir(), ignored);
    }
    static fs::path dir() {
        return fs::temp_directory_path() / ("zz_zazaredu_" + std::to_string(::getpid()));
    }
    static zz::GameObject* at(const std::string& path) {
        zz::GameObject* found = nullptr;
        world->forEachObject([&](zz::GameObject& o) {
            if (zz::ObjectSerializer::pathOf(o) == path) found = &o;
            return !found;
        });
        return found;
    }
    static zz::World* world;
};

zz::World* ZazareduLevel::world = nullptr;

TEST_F(ZazareduLevel, HasFiveOrSixWavesOfThreeToEightZombiesUnderTheirGroups) {
    const auto waves = world->findObjectsOfType<game::WaveTrigger>(true);
    ASSERT_GE(waves.size(), 5u);
    ASSERT_LE(waves.size(), 6u);
    std::set<std::string> keys;
    for (const game::WaveTrigger* w : waves) {
        SCOPED_TRACE(w->waveKey());
        EXPECT_TRUE(keys.insert(w->waveKey()).second) << "two waves share a key";
        EXPECT_EQ(w->state(), game::WaveTrigger::WaveState::Asleep);
        const zz::Transform* group = w->transform().parent();
        ASSERT_NE(group, nullptr);
        const nlohmann::json zombies = field(*w, "zombies");
        ASSERT_TRUE(zombies.is_array());
        EXPECT_GE(zombies.size(), 3u);
        EXPECT_LE(zombies.size(), 8u);
        for (const auto& path : zombies) {
            zz::GameObject* z = at(stripSlash(path.get<std::string>()));
            ASSERT_NE(z, nullptr) << path;
            EXPECT_TRUE(z->transform().isChildOf(*group)) << path;
            EXPECT_NE(z->getComponent<game::AIDisableOnDead>(), nullptr) << path;
            EXPECT_FALSE(z->activeSelf()) << path << " is awake before its wave";
        }
        zz::GameObject* checkpoint = at(stripSlash(field(*w, "_checkpoint").get<std::string>()));
        ASSERT_NE(checkpoint, nullptr);
        EXPECT_TRUE(world->system<zz::NavigationSystem>().samplePosition(checkpoint->transform().position(), 1.5f))
            << "the checkpoint is not where the player can stand";
    }
}

TEST_F(ZazareduLevel, EveryDoorShutsItsDoorwayAndEveryKeyOpensALockedOne) {
    int doors = 0;
    for (const game::DynamicObject* d : world->findObjectsOfType<game::DynamicObject>(true)) {
        if (!d->isDoor) continue;
        ++doors;
        SCOPED_TRACE(d->gameObject().name());
        EXPECT_NE(d->gameObject().getComponent<zz::NavMeshObstacle>(), nullptr);
        EXPECT_EQ(int(d->Free) + int(d->Locked) + int(d->Jammed), 1);
        const nlohmann::json trigger = field(*d, "trigger");
        if (trigger.is_string() && !trigger.get<std::string>().empty()) {
            zz::GameObject* t = at(stripSlash(trigger.get<std::string>()));
            ASSERT_NE(t, nullptr) << trigger;
            EXPECT_NE(t->getComponent<game::WaveTrigger>(), nullptr) << "opening it wakes no wave";
        }
    }
    EXPECT_GE(doors, 8);
    const auto keys = world->findObjectsOfType<game::Key>(true);
    ASSERT_FALSE(keys.empty());
    for (const game::Key* k : keys) {
        SCOPED_TRACE(k->gameObject().name());
        const zz::GameObject* door = k->targetDoor.get();
        ASSERT_NE(door, nullptr);
        const auto* d = door->getComponent<game::DynamicObject>();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->Locked);
    }
    // The stairs stay shut for good.
    for (const char* name : {"Stairs Door", "Stairs Low Door", "Main Entrance"}) {
        zz::GameObject* o = world->find(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_TRUE(o->getComponent<game::DynamicObject>()->Jammed) << name;
    }
}

TEST_F(ZazareduLevel, TheCardLiesOnTheGroundFloorBehindItsWaves) {
    const auto cards = world->findObjectsOfType<game::Card>(true);
    ASSERT_EQ(cards.size(), 1u);
    const zz::Vector3 card = cards[0]->transform().position();
    EXPECT_TRUE(onGroundFloor(card));
    const game::PlayerStart* start = world->findObjectOfType<game::PlayerStart>();
    ASSERT_NE(start, nullptr);
    const zz::Vector3 from = start->transform().position();
    EXPECT_TRUE(onGroundFloor(from));
    // Every ground-floor wave is met before the card, and the card's room is locked and wakes
    // the last of them when it opens.
    const game::DynamicObject* nearest = nullptr;
    for (const game::DynamicObject* d : world->findObjectsOfType<game::DynamicObject>(true)) {
        if (d->isDoor && (!nearest || glm::distance(d->transform().position(), card) <
                                          glm::distance(nearest->transform().position(), card)))
            nearest = d;
    }
    ASSERT_NE(nearest, nullptr);
    EXPECT_TRUE(nearest->Locked) << nearest->gameObject().name();
    zz::GameObject* wakes = at(stripSlash(field(*nearest, "trigger").get<std::string>()));
    ASSERT_NE(wakes, nullptr);
    ASSERT_NE(wakes->getComponent<game::WaveTrigger>(), nullptr);
    int ground = 0;
    for (const game::WaveTrigger* w : world->findObjectsOfType<game::WaveTrigger>(true)) {
        const zz::Vector3 t = w->transform().position();
        if (!onGroundFloor(t)) continue;
        ++ground;
        EXPECT_LT(glm::distance(from, t), glm::distance(from, card)) << w->waveKey();
    }
    EXPECT_GE(ground, 2);
    // The key to the card's room lies behind another ground-floor wave's door.
    for (const game::Key* k : world->findObjectsOfType<game::Key>(true)) {
        if (k->targetDoor.get() != &nearest->gameObject()) continue;
        EXPECT_TRUE(onGroundFloor(k->transform().position()));
        EXPECT_GT(glm::distance(from, k->transform().position()), glm::distance(from, wakes->transform().position()) - 20.0f);
    }
}

TEST_F(ZazareduLevel, TheLiftsSwitchesWorkTheCarAndTheExitEndsTheGameOnTheLowerFloor) {
    const auto cars = world->findObjectsOfType<game::Elevator>(true);
    ASSERT_EQ(cars.size(), 1u);
    const auto switches = world->findObjectsOfType<game::ElevatorSwitch>(true);
    ASSERT_EQ(switches.size(), 3u);  // the car's panel and one call button a floor
    for (const game::ElevatorSwitch* s : switches) EXPECT_EQ(s->elevator(), cars[0]) << s->gameObject().name();

    zz::GameObject* exit = world->find("Exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_NE(exit->getComponent<game::GameOverTrigger>(), nullptr);
    EXPECT_FALSE(onGroundFloor(exit->transform().position()));
}

TEST_F(ZazareduLevel, TheNavigationMeshJoinsEachFloorsCorridorToItsRooms) {
    zz::NavigationSystem& nav = world->system<zz::NavigationSystem>();
    ASSERT_TRUE(nav.lastBake().ok) << nav.lastBake().message;
    struct Walk {
        const char* what;
        zz::Vector3 from, to;
    };
    // Open doorways only: the lobby to the lift, the lift below to the ambulance bay.
    for (const Walk& w : {Walk{"lobby to lift", {-27, 0, 0}, {11, 0, 0}},
                          Walk{"lower lift to bay", {11, -4, 0}, {-28, -4, 4}}}) {
        SCOPED_TRACE(w.what);
        const zz::NavPath path = nav.calculatePath(w.from, w.to);
        ASSERT_EQ(path.status, zz::NavPathStatus::Complete);
        EXPECT_NEAR(glm::distance(path.corners.back(), w.to), 0.0f, 0.5f);
    }
}

// The car comes down on whatever stands in the shaft below while it is up: at neither landing
// does the mesh lead into the shaft (the ground floor's has no floor; the lower one is shut).
TEST_F(ZazareduLevel, NoPathLeadsIntoTheLiftShaft) {
    zz::NavigationSystem& nav = world->system<zz::NavigationSystem>();
    for (const float y : {0.0f, -4.0f}) {
        SCOPED_TRACE(y);
        const zz::Vector3 corridor(11, y, 0), shaft(13.2f, y, 0);
        ASSERT_EQ(nav.calculatePath(corridor, {10, y, 0}).status, zz::NavPathStatus::Complete);
        const zz::NavPath path = nav.calculatePath(corridor, shaft);
        EXPECT_NE(path.status, zz::NavPathStatus::Complete);
        for (const zz::Vector3& c : path.corners) EXPECT_LT(c.x, 12.3f) << "a corner in the shaft";
    }
}

// The route the bot follows (--autoplay, the menu's Demo): every step is one the bot knows, about
// an object that is there, done from a marker the player can reach; the things it takes lie within
// the look-and-use ray's 2 m of the eyes there, and it ends in the exit.
TEST_F(ZazareduLevel, TheBotsRouteNamesRealTargetsFromMarkersThePlayerCanReach) {
    game::BotRoute route;
    ASSERT_TRUE(route.load(*world));
    zz::GameObject* routeObject = world->find("Bot Route");
    ASSERT_NE(routeObject, nullptr);
    ASSERT_EQ(route.size(), routeObject->transform().childCount()) << "a step was left out";
    zz::NavigationSystem& nav = world->system<zz::NavigationSystem>();
    const game::BotGoal* last = nullptr;
    for (const zz::Transform* child : routeObject->transform().children()) {
        const auto* goal = child->getComponent<game::BotGoal>();
        ASSERT_NE(goal, nullptr);
        SCOPED_TRACE(child->gameObject().name());
        last = goal;
        ASSERT_NE(goal->target.get(), nullptr);
        const zz::Vector3 at = child->position();
        using A = game::BotGoal::Action;
        // The lift's floor and the street beyond the bay doors are off the mesh; both are walked to straight.
        if (goal->kind() != A::Ride && goal->kind() != A::Exit) {
            EXPECT_TRUE(nav.samplePosition(at, 0.6f)) << "the marker is off the navigation mesh";
        }
        if (goal->kind() == A::Take) {
            const zz::Vector3 eye = at + zz::Vector3(0, 1.6f, 0);
            EXPECT_LT(glm::distance(eye, goal->target->transform().position()), 1.9f) << "out of the hand's reach";
        }
        if (goal->kind() == A::Open) {
            EXPECT_NE(game::BotRoute::doorOf(*goal), nullptr);
        }
        if (goal->kind() == A::Clear) {
            EXPECT_NE(game::BotRoute::waveOf(*goal), nullptr);
        }
        if (goal->kind() == A::Call || goal->kind() == A::Ride) {
            EXPECT_NE(game::BotRoute::carOf(*goal), nullptr);
        }
        EXPECT_FALSE(game::BotRoute::satisfied(*goal) && goal->kind() != A::Call) << "done before the game starts";
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->kind(), game::BotGoal::Action::Exit);
    EXPECT_NE(last->target->getComponent<game::GameOverTrigger>(), nullptr);
    int waves = 0;
    for (const zz::Transform* child : routeObject->transform().children())
        waves += child->getComponent<game::BotGoal>()->kind() == game::BotGoal::Action::Clear;
    EXPECT_EQ(waves, static_cast<int>(world->findObjectsOfType<game::WaveTrigger>(true).size())) << "a wave is not on the way";
}

// Through every door of a room, once it stands open: from the corridor 1.3 m in front of it to
// 2.5 m inside the room, and back. The bot and the zombies both walk these ways.
TEST_F(ZazareduLevel, EveryRoomsDoorJoinsItsRoomToTheCorridorOnceOpen) {
    zz::NavigationSystem& nav = world->system<zz::NavigationSystem>();
    for (game::DynamicObject* d : world->findObjectsOfType<game::DynamicObject>(true)) {
        const std::string name = d->gameObject().name();
        if (!d->isDoor || d->Jammed || name == "Bay Exit Door") continue;
        SCOPED_TRACE(name);
        const zz::Vector3 at = d->transform().position();
        const float side = at.z > 0 ? 1.0f : -1.0f;
        const zz::Vector3 outside = at - zz::Vector3(0, 0, side * 1.3f), inside = at + zz::Vector3(0, 0, side * 2.5f);
        auto* obstacle = d->gameObject().getComponent<zz::NavMeshObstacle>();
        ASSERT_NE(obstacle, nullptr);
        obstacle->setEnabled(false);
        world->runFrame(0.02f);
        for (const auto& [from, to] : {std::pair{outside, inside}, std::pair{inside, outside}}) {
            const zz::NavPath path = nav.calculatePath(from, to);
            EXPECT_EQ(path.status, zz::NavPathStatus::Complete);
        }
        obstacle->setEnabled(true);
        world->runFrame(0.02f);
        EXPECT_NE(nav.calculatePath(outside, inside).status, zz::NavPathStatus::Complete) << "a shut door lets agents by";
    }
}

TEST_F(ZazareduLevel, EveryDoorwayIsAPortalBetweenTwoRoomsOfOneFloor) {
    const auto portals = world->findObjectsOfType<zz::Portal>(true);
    const auto rooms = world->findObjectsOfType<zz::Room>(true);
    EXPECT_GE(portals.size(), 10u);
    // The rooms on either side, found as the renderer finds them: the one holding a point a
    // little in front of (and behind) the opening.
    auto roomAt = [&](const zz::Vector3& p) {
        const zz::Room* found = nullptr;
        int holding = 0;
        for (const zz::Room* r : rooms) {
            const zz::Vector3 lo = r->worldBounds().min(), hi = r->worldBounds().max();
            if (glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi))) {
                found = r;
                ++holding;
            }
        }
        EXPECT_LE(holding, 1) << "rooms overlap";
        return found;
    };
    for (const zz::Portal* p : portals) {
        SCOPED_TRACE(p->gameObject().name());
        const zz::Vector3 at = p->transform().position(), ahead = p->transform().forward() * 0.25f;
        const zz::Room* a = roomAt(at - ahead);
        const zz::Room* b = roomAt(at + ahead);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        EXPECT_EQ(onGroundFloor(a->worldBounds().center), onGroundFloor(b->worldBounds().center));
    }
    // Every door stands in a doorway and has taken that doorway's portal, each its own, and
    // shut it (every door of the level starts closed); the doorless opening stays open.
    std::set<const zz::Portal*> taken;
    for (const game::DynamicObject* d : world->findObjectsOfType<game::DynamicObject>(true)) {
        if (!d->isDoor || d->gameObject().name() == "Main Entrance" || d->gameObject().name() == "Bay Exit Door") continue;
        SCOPED_TRACE(d->gameObject().name());
        const zz::Portal* p = d->portal();
        ASSERT_NE(p, nullptr) << "no portal in the doorway";
        EXPECT_LT(glm::distance(p->transform().position() * zz::Vector3(1, 0, 1),
                                d->transform().position() * zz::Vector3(1, 0, 1)), 0.1f);
        EXPECT_TRUE(taken.insert(p).second) << "two doors share a portal";
        EXPECT_FALSE(d->doorOpen);
        EXPECT_FALSE(p->open());
    }
    for (const zz::Portal* p : portals)
        EXPECT_TRUE(taken.count(p) || p->open()) << p->gameObject().name() << " has no door and is shut";
    EXPECT_EQ(taken.size() + 2, portals.size());  // the two halls' wide openings have no door
}

TEST_F(ZazareduLevel, ADoorOpensItsPortalAndShutsItOnceItHasSwungTo) {
    game::DynamicObject* door = world->find("Security Door")->getComponent<game::DynamicObject>();
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->portal(), nullptr);
    door->doorOpenClose();
    EXPECT_TRUE(door->portal()->open());
    for (int i = 0; i < 150 && door->moving(); ++i) world->runFrame(1.0f / 60.0f);
    EXPECT_TRUE(door->portal()->open());
    door->doorOpenClose();
    world->runFrame(1.0f / 60.0f);
    EXPECT_TRUE(door->moving());
    EXPECT_TRUE(door->portal()->open()) << "shut while the door still swings";
    for (int i = 0; i < 150 && door->moving(); ++i) world->runFrame(1.0f / 60.0f);
    world->runFrame(1.0f / 60.0f);
    EXPECT_FALSE(door->doorOpen);
    EXPECT_FALSE(door->portal()->open());
}

}  // namespace
