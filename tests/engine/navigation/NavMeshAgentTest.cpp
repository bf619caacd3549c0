/*
 * Drives navigation agents through a live world frame by frame and checks both what they do to
 * their objects and what they report. The fixture bakes its mesh straight from a ready-made floor
 * with a box, not from objects in the world, so the walkers need no level around them. Tests
 * mostly give orders between frames, while two small components give them from inside a frame's
 * update. A path asked for in one frame is there in the next, so the tests run frames before they
 * measure. Distances follow from speed times time, with 60 frames to the second.
 */
#include "NavTestScenes.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include <limits>

using namespace zz;
using namespace zz::navtest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Stands in for game code that asks for a path in its per-frame update and looks at the
// agent in that update and the next ones.
class PathAsker : public Behaviour {
    ZZ_COMPONENT(PathAsker, Behaviour)
    NavMeshAgent* agent = nullptr;
    Vector3 target{0.0f};
    int frame = 0;
    // Both lists grow by one entry a frame, so an index is the number of frames since the request.
    std::vector<bool> pendingSeen, hasPathSeen;
    void update() override {
        // The request comes before the two reads below, so the first entries show the agent within
        // the very frame of the request: pending, with no path yet.
        if (frame++ == 0) agent->setDestination(target);
        pendingSeen.push_back(agent->pathPending());
        hasPathSeen.push_back(agent->hasPath());
    }
};

// Writes the agent's velocity every frame, the way root motion does.
class VelocityWriter : public Behaviour {
    ZZ_COMPONENT(VelocityWriter, Behaviour)
    NavMeshAgent* agent = nullptr;
    float speed = 0.0f;
    // The velocity follows the object's own facing, not the path, so it can point elsewhere than
    // the agent is heading. The agent pointer has to be set before the first frame runs.
    void update() override { agent->setVelocity(transform().forward() * speed); }
};

class NavAgentInWorld : public ::testing::Test {
protected:
    void SetUp() override {
        nav = &world.system<NavigationSystem>();
        nav->setCacheDirectory({});
        nav->setBakeSettings(testSettings());
        ASSERT_TRUE(nav->bake(floorWithBox()));
    }

    NavMeshAgent* spawn(Vector3 at, const char* name = "walker") {
        GameObject* go = world.createGameObject(name);
        go->transform().setPosition(at);
        auto* agent = go->addComponent<NavMeshAgent>();
        agent->setRadius(0.4f);
        agent->setHeight(1.8f);
        agent->setSpeed(2.0f);
        return agent;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(kFrame);
    }

    World world;
    NavigationSystem* nav = nullptr;
};

ZZ_DEFINE_COMPONENT(PathAsker) {}
ZZ_DEFINE_COMPONENT(VelocityWriter) {}

}  // namespace

TEST_F(NavAgentInWorld, PathIsPendingInTheFrameOfTheRequestOnly) {
    NavMeshAgent* agent = spawn({-6, 0, 0});
    auto* asker = agent->gameObject().addComponent<PathAsker>();
    asker->agent = agent;
    asker->target = {6, 0, 0};
    frames(3);
    EXPECT_EQ(asker->pendingSeen, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(asker->hasPathSeen, (std::vector<bool>{false, true, true}));
}

TEST_F(NavAgentInWorld, MovesItsObjectAlongThePathAndTurnsItTowardsTheMotion) {
    NavMeshAgent* agent = spawn({-6, 0, 0.5f});
    agent->setAngularSpeed(360.0f);
    frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    agent->setDestination({6, 0, 0.5f});
    // One second at 2 m/s covers at most 2 m; the limit of 1.5 m below leaves room for getting up
    // to speed.
    frames(60);
    Transform& t = agent->transform();
    EXPECT_GT(glm::distance(t.position(), Vector3(-6, 0, 0.5f)), 1.5f);
    EXPECT_LT(glm::distance(t.position(), agent->nextPosition()), 1e-4f);
    const Vector3 v = agent->velocity();
    // A dot product of 0.98 allows about 11 degrees between facing and motion. The height is
    // dropped from the velocity because only the turn about the vertical matters.
    EXPECT_GT(glm::dot(t.forward(), glm::normalize(Vector3(v.x, 0, v.z))), 0.98f);
    // The way round the box is about 13 m, and ten more seconds at 2 m/s are enough for 20.
    frames(60 * 10);
    EXPECT_LT(glm::distance(t.position(), Vector3(6, 0, 0.5f)), 0.15f);
}

TEST_F(NavAgentInWorld, PositionUpdateOffLeavesTheObjectWhileTheAgentWalksOn) {
    NavMeshAgent* agent = spawn({-6, 0, -6});
    agent->setUpdatePosition(false);
    agent->setUpdateRotation(false);
    frames(1);
    agent->setDestination({6, 0, -6});
    const Quaternion rotation = agent->transform().rotation();
    frames(60);
    // Exact equality is meant: with both updates off nothing may write the transform, not even by
    // a rounding error.
    EXPECT_EQ(agent->transform().position(), Vector3(-6, 0, -6));
    EXPECT_EQ(agent->transform().rotation(), rotation);
    EXPECT_GT(agent->nextPosition().x, -6.0f + 1.0f);

    // Switched back on, the object joins the agent instead of dragging the agent back.
    const float ahead = agent->nextPosition().x;
    agent->setUpdatePosition(true);
    frames(1);
    EXPECT_GT(agent->transform().position().x, ahead);
}

TEST_F(NavAgentInWorld, RootMotionVelocitySetsTheSpeedWhileThePathSteers) {
    NavMeshAgent* agent = spawn({-8, 0, -6});
    agent->setSpeed(0.5f);
    // Were the object turned onto the path, the written velocity would point along it too, and the
    // test could not tell whose direction was used.
    agent->setUpdateRotation(false);
    auto* writer = agent->gameObject().addComponent<VelocityWriter>();
    writer->agent = agent;
    writer->speed = 3.0f;
    // Facing +z while the path runs along +x: only the speed is taken from the written velocity.
    frames(1);
    agent->setDestination({8, 0, -6});
    // This frame lets the path arrive before the start is noted, so the 60 frames after it are all
    // walking.
    frames(1);
    const float x0 = agent->transform().position().x;
    frames(60);
    // The written 3 m/s give 3 m in a second; the agent's own speed of 0.5 would give only half a
    // metre.
    EXPECT_NEAR(agent->transform().position().x - x0, 3.0f, 0.1f);
    EXPECT_NEAR(agent->transform().position().z, -6.0f, 0.05f);
}

TEST_F(NavAgentInWorld, BaseOffsetRaisesTheObjectAboveTheMesh) {
    NavMeshAgent* agent = spawn({-6, 1.0f, -6});
    agent->setBaseOffset(1.0f);
    agent->setEnabled(false);
    agent->setEnabled(true);  // placed again with the offset
    frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    agent->setDestination({-6, 0, 6});
    frames(30);
    EXPECT_NEAR(agent->transform().position().y, 1.0f, 0.15f);
    // The steering target carries the offset as well, so it can be compared with the object's
    // position directly.
    EXPECT_NEAR(agent->steeringTarget().y, 1.0f, 0.15f);
}

TEST_F(NavAgentInWorld, DisabledOrOffMeshAgentsDoNothingAndReadNeutral) {
    NavMeshAgent* disabled = spawn({-6, 0, -6}, "disabled");
    frames(1);
    // This agent has a path and a destination before it is switched off, so the neutral values
    // below show that none of that leaks out afterwards.
    disabled->setDestination({6, 0, -6});
    frames(5);
    disabled->setEnabled(false);
    NavMeshAgent* offMesh = spawn({40, 0, 40}, "off mesh");
    frames(1);
    for (NavMeshAgent* a : {disabled, offMesh}) {
        SCOPED_TRACE(a->gameObject().name());
        const Vector3 before = a->transform().position();
        EXPECT_FALSE(a->setDestination({6, 0, 6}));
        // These writes must leave no trace: the agent still reads as not stopped and with zero
        // velocity below.
        a->setIsStopped(true);
        a->setVelocity({1, 0, 0});
        // The target lies outside the floor as well, which ends 10 m from the centre.
        EXPECT_FALSE(a->warp({60, 0, 60}));
        frames(3);
        EXPECT_EQ(a->transform().position(), before);
        EXPECT_FALSE(a->isOnNavMesh());
        EXPECT_FALSE(a->pathPending());
        EXPECT_FALSE(a->hasPath());
        EXPECT_FALSE(a->isPathStale());
        EXPECT_FALSE(a->isStopped());
        EXPECT_EQ(a->pathStatus(), NavPathStatus::Invalid);
        EXPECT_EQ(a->steeringTarget(), Vector3(0));
        EXPECT_EQ(a->desiredVelocity(), Vector3(0));
        EXPECT_EQ(a->velocity(), Vector3(0));
        EXPECT_EQ(a->destination(), Vector3(0));
        EXPECT_EQ(a->remainingDistance(), std::numeric_limits<float>::infinity());
    }
}

TEST_F(NavAgentInWorld, ReenabledAgentStartsFromWhereItsObjectNowIs) {
    NavMeshAgent* agent = spawn({-6, 0, -6});
    frames(1);
    agent->setDestination({6, 0, -6});
    frames(10);
    // The ragdoll takes over, the body ends up elsewhere, the agent comes back on.
    agent->setEnabled(false);
    agent->transform().setPosition({-6, 0, 6});
    agent->setEnabled(true);
    // No frame has run since the agent was switched on, so enabling it must itself place it on the
    // mesh, and without the path it had before.
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_NEAR(agent->nextPosition().z, 6.0f, 0.1f);
    agent->setDestination({6, 0, 6});
    frames(60);
    EXPECT_NEAR(agent->transform().position().z, 6.0f, 0.1f);
    EXPECT_GT(agent->transform().position().x, -5.0f);
}

TEST_F(NavAgentInWorld, ObjectMovedByGameCodeTakesTheAgentAlong) {
    NavMeshAgent* agent = spawn({-6, 0, -6});
    frames(1);
    // A jump of 11 m written straight to the transform: the agent has to take it over in the next
    // frame instead of pulling the object back.
    agent->transform().setPosition({-6, 0, 5});
    frames(1);
    EXPECT_NEAR(agent->nextPosition().z, 5.0f, 0.05f);
    EXPECT_NEAR(agent->transform().position().z, 5.0f, 0.05f);
    EXPECT_TRUE(agent->warp({7, 0, 7}));
    // Read with no frame in between, so the warp must write the transform itself.
    EXPECT_NEAR(agent->transform().position().x, 7.0f, 0.05f);
    EXPECT_FALSE(agent->hasPath());
}

TEST_F(NavAgentInWorld, AgentsKeepApartOnTheWayToOneGoal) {
    std::vector<NavMeshAgent*> agents;
    // Three columns and two rows, 1 m apart; the division i / 3 is a whole-number one and gives
    // the row.
    for (int i = 0; i < 6; ++i) agents.push_back(spawn({-8.0f + float(i % 3), 0, -8.0f + float(i / 3)}));
    frames(1);
    for (NavMeshAgent* a : agents) a->setDestination({6, 0, 6});
    float closest = 1e9f;
    for (int f = 0; f < 60 * 15; ++f) {
        frames(1);
        for (size_t i = 0; i < agents.size(); ++i)
            for (size_t j = i + 1; j < agents.size(); ++j) {
                const Vector3 d = agents[i]->transform().position() - agents[j]->transform().position();
                closest = std::min(closest, glm::length(Vector2(d.x, d.z)));
            }
    }
    // Two agents of radius 0.4 touch at 0.8 m between centres; a tenth of that is allowed as
    // overlap, which makes the limit 0.72 m.
    EXPECT_GT(closest, 0.8f * 0.9f);
    // Only one agent can stand on the goal itself, so the others count as arrived when they crowd
    // round it.
    for (NavMeshAgent* a : agents) EXPECT_LT(glm::distance(a->transform().position(), Vector3(6, 0, 6)), 2.5f);
}

TEST_F(NavAgentInWorld, SamplingGoesThroughTheSystem) {
    auto hit = nav->samplePosition({0, 0, 0}, 25.0f);
    ASSERT_TRUE(hit);
    EXPECT_FALSE(nav->samplePosition({60, 0, 60}, 25.0f));
    nav->sceneUnloaded();
    // With a source that yields an empty level, a bake set off by the query could not bring a mesh
    // back.
    nav->setGeometrySource([](World&) { return NavBuildInput{}; });
    EXPECT_FALSE(nav->samplePosition({0, 0, 0}, 25.0f)) << "no mesh without a scene";
}

TEST_F(NavAgentInWorld, ObjectUnderAParentFollowsWhatMovesTheParent) {
    // The agent's object stays put in its parent while game code moves or turns the parent:
    // its place in the world changes all the same, and the agent goes along with it.
    struct Case {
        const char* what;
        Vector3 parentPosition;
        float parentTurn;  // degrees about the vertical
        Vector3 expected;  // where the agent then stands
    };
    // The agent sits 3 m to the -x side of its parent. Moving the parent to z = 3 gives (-6, 0,
    // 3); a half turn swings the offset to +3, which gives x = -3 + 3 = 0.
    const Case cases[] = {
        {"parent moved", {-3, 0, 3}, 0.0f, {-6, 0, 3}},
        {"parent turned", {-3, 0, -6}, 180.0f, {0, 0, -6}},
        {"parent left alone", {-3, 0, -6}, 0.0f, {-6, 0, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* holder = world.createGameObject("holder");
        holder->transform().setPosition({-3, 0, -6});
        NavMeshAgent* agent = spawn({-6, 0, -6});
        // Parenting must keep the place in the world, as the case that leaves the parent alone
        // expects the agent still at (-6, 0, -6).
        agent->transform().setParent(&holder->transform());
        frames(1);
        holder->transform().setPosition(c.parentPosition);
        holder->transform().setRotation(math::euler({0, c.parentTurn, 0}));
        frames(1);
        EXPECT_NEAR(agent->nextPosition().x, c.expected.x, 0.05f);
        EXPECT_NEAR(agent->nextPosition().z, c.expected.z, 0.05f);
        world.destroy(holder);
        frames(1);
    }
}
