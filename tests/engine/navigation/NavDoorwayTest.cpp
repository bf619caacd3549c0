// Doors shut to the navigation agents: a wall across a floor with a doorway in the middle and
// a wide gap near one end, so a shut door sends paths the long way round.
#include "NavTestScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"

using namespace zz;

namespace {

// The walkers' speeds are in metres a second, so 60 of these frames make one second of walking.
constexpr float kFrame = 1.0f / 60.0f;
const glm::vec3 kSouth{-3, 0, -4}, kNorth{-3, 0, 4};

// The wall along z = 0 covers x from -10 to -0.75, 0.75 to 6 and 8 to 10, which leaves a doorway
// of 1.5 m around x = 0 and a gap of 2 m from 6 to 8. The obstacle is as wide as the doorway;
// tests shut or open it by switching it on or off and then running frames.
class Doorway : public ::testing::Test {
protected:
    void SetUp() override {
        solid("Floor", {0, -0.5f, 0}, {20, 1, 20});
        solid("Wall West", {-5.375f, 1.5f, 0}, {9.25f, 3, 0.4f});
        solid("Wall Middle", {3.375f, 1.5f, 0}, {5.25f, 3, 0.4f});
        solid("Wall East", {9, 1.5f, 0}, {2, 3, 0.4f});
        GameObject* frame = world.createGameObject("Door Frame");
        frame->transform().setPosition({0, 0, 0});
        door = frame->addComponent<NavMeshObstacle>();
        door->setCenter({0, 1, 0});
        door->setSize({1.5f, 2, 0.4f});
        door->setEnabled(false);  // open
        nav = &world.system<NavigationSystem>();
        nav->setCacheDirectory({});
        nav->setBakeSettings(navtest::testSettings());
        ASSERT_TRUE(nav->bake());
        world.runFrame(kFrame);
    }
    void solid(const char* name, glm::vec3 at, glm::vec3 size) {
        GameObject* o = world.createGameObject(name);
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>()->setSize(size);
    }
    NavMeshAgent* spawn(glm::vec3 at) {
        GameObject* o = world.createGameObject("Walker");
        o->transform().setPosition(at);
        auto* agent = o->addComponent<NavMeshAgent>();
        agent->setRadius(0.4f);
        agent->setHeight(1.8f);
        agent->setSpeed(3.0f);
        return agent;
    }
    World world;
    NavigationSystem* nav = nullptr;
    NavMeshObstacle* door = nullptr;
};

TEST_F(Doorway, AShutDoorSendsPathsTheLongWayAndOpeningItBringsTheShortWayBack) {
    // By the middle of the doorway the way is 2 * sqrt(3 * 3 + 4 * 4) = 10 m, and cutting the
    // corner makes it a little less. By the gap it is at least 2 * sqrt(9 * 9 + 4 * 4), about 19.7
    // m, so the limits of 10 and 18 tell the two ways apart.
    const float open = nav->calculatePath(kSouth, kNorth).length();
    EXPECT_LT(open, 10.0f);
    door->setEnabled(true);
    world.runFrame(kFrame);
    EXPECT_GT(nav->navMesh()->closedPolygonCount(), 0);
    const NavPath shut = nav->calculatePath(kSouth, kNorth);
    EXPECT_EQ(shut.status, NavPathStatus::Complete);
    EXPECT_GT(shut.length(), 18.0f) << "round by the gap near the east end";
    door->setEnabled(false);
    world.runFrame(kFrame);
    EXPECT_EQ(nav->navMesh()->closedPolygonCount(), 0);
    EXPECT_NEAR(nav->calculatePath(kSouth, kNorth).length(), open, 1e-3f);
}

TEST_F(Doorway, ADoorShutWhileAnAgentHeadsForItTurnsTheAgentToTheOtherWay) {
    NavMeshAgent* walker = spawn(kSouth);
    world.runFrame(kFrame);
    walker->setDestination(kNorth);
    // A third of a second at 3 m/s is at most 1 m, so the walker is still south of the wall when
    // the door shuts.
    for (int i = 0; i < 20; ++i) world.runFrame(kFrame);
    door->setEnabled(true);
    float crossingX = 0.0f;
    bool crossed = false;
    // Twenty seconds allow for 60 m of walking. The loop ends at the first frame that takes the
    // walker past z = 0, and the x noted there tells which opening it used.
    for (int i = 0; i < 60 * 20 && !crossed; ++i) {
        const float before = walker->transform().position().z;
        world.runFrame(kFrame);
        const glm::vec3 p = walker->transform().position();
        if (before <= 0.0f && p.z > 0.0f) {
            crossed = true;
            crossingX = p.x;
        }
    }
    ASSERT_TRUE(crossed);
    EXPECT_GT(crossingX, 6.0f) << "through the east gap, not the shut door";
}

TEST_F(Doorway, AnAgentInTheDoorwayWhenItShutsIsNotShutIn) {
    NavMeshAgent* walker = spawn({0, 0, 0});
    world.runFrame(kFrame);
    door->setEnabled(true);
    world.runFrame(kFrame);
    // The walker stands where the door has just shut and must still get a path out. The goal is 5
    // m away, under two seconds at full speed, so six leave time to spare.
    walker->setDestination(kSouth);
    for (int i = 0; i < 60 * 6; ++i) world.runFrame(kFrame);
    EXPECT_LT(glm::distance(walker->transform().position(), kSouth), 1.0f);
}

TEST(DoorwayBake, DoorwaysBelongToTheCacheKey) {
    NavBuildInput plain = navtest::floorWithBox();
    NavBuildInput withDoor = plain;
    withDoor.doorways.push_back({{5, 1, 5}, {0.75f, 1, 0.2f}, {1, 0, 0, 0}});
    const NavBakeSettings s = navtest::testSettings();
    EXPECT_NE(NavMeshCache::key(plain, s), NavMeshCache::key(withDoor, s));
    NavBuildInput moved = withDoor;
    // Only the centre differs, x = 4 against 5, so the key has to take in where a doorway lies,
    // not just that there is one.
    moved.doorways[0].center.x = 4;
    EXPECT_NE(NavMeshCache::key(withDoor, s), NavMeshCache::key(moved, s));
}

}  // namespace
