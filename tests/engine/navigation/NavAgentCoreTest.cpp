/*
 * Drives navigation agents over small baked floors and checks where they end up, how fast they
 * move and what their path state reports. A typical test sets the parameters, places the agent on
 * a mesh, gives it a destination and then steps frames, because a requested path becomes available
 * in the next step and not at once. The fixture bakes one mesh for the whole suite, while agents
 * and scratch memory are new for each test. Expected distances follow from speed, acceleration and
 * frame count, with a tolerance.
 */
#include "NavTestScenes.h"
#include "engine/navigation/NavAgentCore.h"
#include <cmath>
#include <memory>
#include <limits>

using namespace zz;
using namespace zz::navtest;

namespace {

// The mesh is baked once and shared by the tests, so a test must not change it; one that needs
// another mesh bakes its own.
class NavAgents : public ::testing::Test {
protected:
    // release() hands ownership to the raw static pointer, which TearDownTestSuite() deletes after
    // the last test of the suite.
    static void SetUpTestSuite() { mesh = bake(floorWithBox()).release(); }
    static void TearDownTestSuite() {
        delete mesh;
        mesh = nullptr;
    }

    // Steps all listed agents together, so they can react to one another; agents stepped in
    // separate calls would not be in the same list. At the default dt, 60 frames are one second.
    void step(std::initializer_list<NavAgentCore*> agents, int frames, float dt = 1.0f / 60.0f) {
        std::vector<NavAgentCore*> list(agents);
        for (int i = 0; i < frames; ++i) stepNavAgents(list, dt, scratch);
    }

    // The numbers behind most expectations below: reaching 2 m/s at 8 m/s² takes 0.25 s and costs
    // 0.25 m against full speed, and two such agents touch at 0.8 m between centres.
    static NavAgentParams walker() {
        NavAgentParams p;
        p.radius = 0.4f;
        p.height = 1.8f;
        p.speed = 2.0f;
        p.acceleration = 8.0f;
        return p;
    }

    static NavMesh* mesh;
    NavAgentScratch scratch;
};
NavMesh* NavAgents::mesh = nullptr;

// Distance in the x-z plane; height is left out so that a small offset between agent and floor
// does not count.
float horizontal(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

TEST_F(NavAgents, OffTheMeshEverythingIsNeutral) {
    NavAgentCore a;
    EXPECT_FALSE(a.place(*mesh, {40, 0, 40}));
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination({5, 0, 5}));
    // The velocity is written although the agent has no mesh, to show that it neither moves the
    // agent nor is reported back.
    a.setVelocity({1, 0, 0});
    step({&a}, 3);
    EXPECT_FALSE(a.pathPending());
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.isPathStale());
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Invalid);
    EXPECT_EQ(a.velocity(), glm::vec3(0));
    EXPECT_EQ(a.desiredVelocity(), glm::vec3(0));
    EXPECT_EQ(a.steeringTarget(), glm::vec3(0));
    EXPECT_EQ(a.position(), glm::vec3(0));
    EXPECT_EQ(a.remainingDistance(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(a.pathCorners().empty());
}

TEST_F(NavAgents, RequestIsPendingUntilTheNextStep) {
    NavAgentCore a;
    a.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-6, 0, 0}));
    ASSERT_TRUE(a.setDestination({6, 0, 0}));
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.hasPath());
    step({&a}, 1);
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);
}

TEST_F(NavAgents, SteeringTargetIsTheNextCornerOfThePath) {
    NavAgentCore a;
    a.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-6, 0, 0.5f}));
    a.setDestination({6, 0, 0.5f});
    step({&a}, 1);
    const std::vector<glm::vec3> corners = a.pathCorners();
    ASSERT_GE(corners.size(), 3u);  // start, at least one turn round the box, end
    // corners[0] is the start, so the next corner to walk to is corners[1].
    EXPECT_LT(glm::distance(a.steeringTarget(), corners[1]), 1e-3f);
    // The first turn is at the box's corner, not the destination.
    EXPECT_LT(std::abs(a.steeringTarget().x), 2.8f);
    EXPECT_GT(std::abs(a.steeringTarget().z), 2.0f);
    // Desired velocity points at it at full speed.
    const glm::vec3 to = a.steeringTarget() - a.position();
    const glm::vec3 dv = a.desiredVelocity();
    EXPECT_NEAR(glm::length(dv), 2.0f, 1e-3f);
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(to.x, to.z)), glm::normalize(glm::vec2(dv.x, dv.z))), 0.999f);
}

TEST_F(NavAgents, WalksRoundTheBoxAndBrakesToAStopAtTheDestination) {
    NavAgentCore a;
    a.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-6, 0, 0.5f}));
    a.setDestination({6, 0, 0.5f});
    float closest = 1e9f;
    // Twelve seconds is ample: the straight line is 12 m, or 6 s at 2 m/s, and the detour adds a
    // little. Stepping one frame at a time lets the clearance to the box be sampled at every
    // position.
    for (int i = 0; i < 60 * 12; ++i) {
        step({&a}, 1);
        closest = std::min(closest, distanceToFootprint(a.position(), {0, 1, 0}, {2, 1, 2}));
    }
    EXPECT_LT(horizontal(a.position(), {6, 0, 0.5f}), 0.05f);
    EXPECT_LT(glm::length(a.velocity()), 1e-3f);
    EXPECT_LT(a.remainingDistance(), 0.05f);
    EXPECT_GT(closest, 0.2f);
}

TEST_F(NavAgents, StoppingDistanceAndStopFlag) {
    NavAgentCore a;
    a.params = walker();
    a.params.stoppingDistance = 1.5f;
    ASSERT_TRUE(a.place(*mesh, {-8, 0, -6}));
    a.setDestination({8, 0, -6});
    // One second covers less than 2 m of the 16 m path, so the agent is stopped while well under
    // way.
    step({&a}, 60);
    const glm::vec3 before = a.position();
    a.setStopped(true);
    step({&a}, 30);
    EXPECT_EQ(a.position(), before) << "a stopped agent keeps still";
    EXPECT_TRUE(a.hasPath()) << "and keeps its path";
    a.setStopped(false);
    step({&a}, 60 * 10);
    const float left = horizontal(a.position(), {8, 0, -6});
    EXPECT_NEAR(left, 1.5f, 0.1f);
}

TEST_F(NavAgents, WrittenVelocitySetsTheSpeedAlongThePath) {
    NavAgentCore a;
    a.params = walker();
    a.params.speed = 0.5f;  // the agent's own speed would be much slower
    ASSERT_TRUE(a.place(*mesh, {-8, 0, -6}));
    a.setDestination({8, 0, -6});
    // This step resolves the path, so the velocities written below act along it from the first
    // frame.
    step({&a}, 1);
    const glm::vec3 start = a.position();
    // Root motion writes a velocity pointing sideways; the path keeps the direction.
    for (int i = 0; i < 30; ++i) {
        a.setVelocity({0, 0, 3.0f});
        step({&a}, 1);
    }
    const glm::vec3 moved = a.position() - start;
    // 30 frames are 0.5 s, so 3 m/s gives 1.5 m; at its own 0.5 m/s the agent would manage at most
    // 0.25 m.
    EXPECT_NEAR(moved.x, 3.0f * 0.5f, 0.05f);
    EXPECT_NEAR(moved.z, 0.0f, 0.05f);
}

TEST_F(NavAgents, WrittenVelocityWithoutAPathMovesTheAgentAsGiven) {
    NavAgentCore a;
    a.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-8, 0, -6}));
    for (int i = 0; i < 30; ++i) {
        a.setVelocity({0, 0, 1.0f});
        step({&a}, 1);
    }
    EXPECT_NEAR(a.position().z, -6.0f + 0.5f, 0.05f);
    step({&a}, 30);
    // Braking from 1 m/s at 8 m/s² takes 1 / (2 * 8) = 0.0625 m, on top of the 0.5 m already
    // walked.
    EXPECT_NEAR(a.position().z, -6.0f + 0.5f + 0.0625f, 0.03f)
        << "without a new write it coasts to a halt";
}

TEST_F(NavAgents, TwoAgentsHeadingForTheSamePointDoNotOverlap) {
    NavAgentCore a, b;
    a.params = b.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-8, 0, -7}));
    ASSERT_TRUE(b.place(*mesh, {-8, 0, -5}));
    a.setDestination({6, 0, -6});
    b.setDestination({6, 0, -6});
    float closest = 1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
        step({&a, &b}, 1);
        closest = std::min(closest, horizontal(a.position(), b.position()));
    }
    // Two radii of 0.4 m make 0.8 m, with 5% allowed for overlap. Both cannot stand on the shared
    // goal, hence the wide 1.5 m limits below.
    EXPECT_GT(closest, 0.8f * 0.95f);
    EXPECT_LT(horizontal(a.position(), {6, 0, -6}), 1.5f);
    EXPECT_LT(horizontal(b.position(), {6, 0, -6}), 1.5f);
}

TEST_F(NavAgents, AgentsPlacedOnTheSameSpotSplitApart) {
    NavAgentCore a, b, c;
    a.params = b.params = c.params = walker();
    // Identical positions are the hard case: the offset between the agents is zero and gives no
    // direction to push in.
    for (NavAgentCore* x : {&a, &b, &c}) ASSERT_TRUE(x->place(*mesh, {-6, 0, 6}));
    step({&a, &b, &c}, 30);
    EXPECT_GT(horizontal(a.position(), b.position()), 0.75f);
    EXPECT_GT(horizontal(b.position(), c.position()), 0.75f);
    EXPECT_GT(horizontal(a.position(), c.position()), 0.75f);
}

TEST_F(NavAgents, ACrowdIsPushedApartAlikeInAPlainAndInAHashedGrid) {
    // Agents spread far apart are sorted into a hashed grid instead of a plain one; one agent on a
    // floor 300 m away does that, and must change nothing for the crowd here.
    NavBuildInput far;
    far.addBox({300, -0.5f, 300}, {3, 0.5f, 3});
    const std::unique_ptr<NavMesh> farMesh = bake(far);
    ASSERT_TRUE(farMesh);
    // Runs the same 16 agents for two seconds, with or without the far one, and returns their
    // positions. The far agent goes last in the list so that the crowd keeps its order in both
    // runs.
    auto run = [&](bool withFar, bool* dense) {
        std::vector<std::unique_ptr<NavAgentCore>> crowd;
        std::vector<NavAgentCore*> list;
        for (int i = 0; i < 16; ++i) {
            crowd.push_back(std::make_unique<NavAgentCore>());
            NavAgentCore& a = *crowd.back();
            a.params = walker();
            // A 4 by 4 block at 0.3 m spacing, well under the 0.8 m two agents need, so they start
            // out overlapping.
            EXPECT_TRUE(a.place(*mesh, {-6.0f + float(i % 4) * 0.3f, 0, 6.0f - float(i / 4) * 0.3f}));
            a.setDestination({6, 0, -6});
            list.push_back(&a);
        }
        NavAgentCore farAgent;
        farAgent.params = walker();
        if (withFar) {
            EXPECT_TRUE(farAgent.place(*farMesh, {300, 0, 300}));
            list.push_back(&farAgent);
        }
        NavAgentScratch s;
        for (int f = 0; f < 120; ++f) stepNavAgents(list, 1.0f / 60.0f, s);
        *dense = s.dense;
        std::vector<glm::vec3> at;
        for (auto& a : crowd) at.push_back(a->position());
        return at;
    };
    // Both flags start at the opposite of what is expected, so the checks depend on run() setting
    // them.
    bool plain = false, hashed = true;
    const std::vector<glm::vec3> alone = run(false, &plain), beside = run(true, &hashed);
    EXPECT_TRUE(plain);
    EXPECT_FALSE(hashed);
    // Exact equality is intended: the kind of grid must not alter even the rounding of the result.
    EXPECT_EQ(alone, beside);
    float closest = 1e9f;
    for (size_t i = 0; i < alone.size(); ++i)
        for (size_t j = i + 1; j < alone.size(); ++j) closest = std::min(closest, horizontal(alone[i], alone[j]));
    EXPECT_GT(closest, 0.6f);
}

TEST_F(NavAgents, LongFramesAreCutIntoShortSteps) {
    NavAgentCore a, b;
    a.params = b.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-8, 0, -6}));
    ASSERT_TRUE(b.place(*mesh, {-8, 0, -6}));
    a.setDestination({-8, 0, 6});
    b.setDestination({-8, 0, 6});
    // Each agent has its own list and scratch, so the two never meet although they share start and
    // goal. Both runs last 3 s: 10 * 0.3 and 60 * 0.05.
    NavAgentScratch s1, s2;
    std::vector<NavAgentCore*> one{&a}, two{&b};
    for (int i = 0; i < 10; ++i) stepNavAgents(one, 0.3f, s1);
    for (int i = 0; i < 60; ++i) stepNavAgents(two, 0.05f, s2);
    EXPECT_NEAR(glm::distance(a.position(), b.position()), 0.0f, 0.05f);
    EXPECT_NEAR(a.position().z, -6.0f + 2.0f * 3.0f - 0.25f, 0.1f);  // less the first 0.25 s of speeding up
}

TEST_F(NavAgents, MeshReplacementMakesThePathStaleUntilTheNextStep) {
    // Declared before the agent so that it is destroyed after it, as the agent holds a pointer to
    // this mesh once it is replaced.
    auto other = bake(floorWithBox());
    NavAgentCore a;
    a.params = walker();
    ASSERT_TRUE(a.place(*mesh, {-6, 0, 0}));
    a.setDestination({6, 0, 0});
    step({&a}, 10);
    // The swap keeps the agent on a mesh but leaves its old path stale; the following step finds a
    // new one without another setDestination().
    a.meshReplaced(other.get());
    EXPECT_TRUE(a.isPathStale());
    EXPECT_TRUE(a.isOnNavMesh());
    step({&a}, 1);
    EXPECT_FALSE(a.isPathStale());
    EXPECT_TRUE(a.hasPath());
    EXPECT_EQ(a.mesh(), other.get());
    // A null mesh takes the agent off the navigation mesh at once, with no step needed.
    a.meshReplaced(nullptr);
    EXPECT_FALSE(a.isOnNavMesh());
}
