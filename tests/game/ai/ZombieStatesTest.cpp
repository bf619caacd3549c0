// The six zombie states on a zombie without an animator, in a real world (Bullet, navigation
// mesh, frame loop). Most tables drive one state by hand: the machine keeps no state current,
// the test writes this frame's threats as perception would and calls the state, so each rule
// is seen alone. The timing tests let the machine switch states as in the game.
#include "tests/game/ai/ZombieStatesRig.h"
#include "tests/TestName.h"
#include <gtest/gtest.h>
#include <set>

using namespace statestest;
using game::AIState;

namespace {

// --- hand-overs by what is seen and heard ---

struct HandOver {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // hold letters and digits without spaces or punctuation, or Google Test rejects the row.
    const char* name;
    // The state driven by hand. The machine itself has no current state here, so the hand-over
    // shows in the value OnUpdate returns and not in currentStateType.
    AIStateType state;
    AITargetType targetType = AITargetType::None;  // the target before the state is entered
    // Null leaves the zombie without a target on entry, and targetType is then not looked at. A
    // name must belong to one of the objects the test places, because its collider and position
    // are looked up in the world.
    const char* targetObject = nullptr;
    const char* seen = nullptr;  // "Player", "Light A", "Light B" or "Food"
    const char* heard = nullptr; // "Noise A" or "Noise B"
    // Applies to the seen object alone; a heard one is measured from the sensor to the object. A
    // negative value asks for that same measurement here.
    float seenDistance = -1.0f;  // as perception measured it; -1: the real distance
    bool melee = false;
    // Written between entering the state and updating it, so the value acts on OnUpdate.
    float satisfaction = 0.5f;
    AIStateType expected = AIStateType::None;
    AITargetType expectedTarget = AITargetType::None;
    // Null skips the collider and position checks. Rows that expect a waypoint leave it null,
    // since their target is compared with the first waypoint's position instead.
    const char* expectedObject = nullptr;
};

// Names that are neither the player nor the food count as lights, which covers "Light A" and
// "Light B". A new kind of visible object needs its own line here, or its rows would record it as
// a light.
AITargetType seenType(const std::string& object) {
    if (object == "Player") return AITargetType::Visual_Player;
    if (object == "Food") return AITargetType::Visual_Food;
    return AITargetType::Visual_Light;
}

constexpr auto Idle = AIStateType::Idle, Patrol = AIStateType::Patrol, Alerted = AIStateType::Alerted,
               Pursuit = AIStateType::Pursuit, Attack = AIStateType::Attack, Feeding = AIStateType::Feeding;
// The T keeps the target types apart from the state constants above; both kinds stand in the same
// table rows, for example Alerted as the expected state next to TAudio as the expected target.
constexpr auto TNone = AITargetType::None, TWaypoint = AITargetType::Waypoint, TPlayer = AITargetType::Visual_Player,
               TLight = AITargetType::Visual_Light, TFood = AITargetType::Visual_Food, TAudio = AITargetType::Audio;

// Rows are filled by position, so the order of the fields in HandOver must match the columns. Read
// PursuitOtherNoise as: enter Pursuit with Noise A as the target, hear Noise B, be out of melee
// reach at satisfaction 0.5, and expect Alerted with Noise B adopted. PatrolFoodNear and
// PatrolFoodFar give a made-up distance, 3 and 5, to land on either side of the limit of 4.
const HandOver kHandOvers[] = {
    {"IdleNothing", Idle, TNone, nullptr, nullptr, nullptr, -1, false, 0.5f, Idle, TNone, nullptr},
    {"IdleLight", Idle, TNone, nullptr, "Light A", nullptr, -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"IdlePlayer", Idle, TNone, nullptr, "Player", nullptr, -1, false, 0.5f, Pursuit, TPlayer, "Player"},
    {"IdleNoise", Idle, TNone, nullptr, nullptr, "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    {"IdleFood", Idle, TNone, nullptr, "Food", nullptr, -1, false, 0.5f, Pursuit, TFood, "Food"},
    {"IdleFoodAndNoiseTakesTheNoise", Idle, TNone, nullptr, "Food", "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    {"IdleLightBeforeNoise", Idle, TNone, nullptr, "Light A", "Noise A", -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"PatrolLight", Patrol, TNone, nullptr, "Light A", nullptr, -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"PatrolPlayer", Patrol, TNone, nullptr, "Player", nullptr, -1, false, 0.5f, Pursuit, TPlayer, "Player"},
    {"PatrolNoise", Patrol, TNone, nullptr, nullptr, "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    // Satisfaction 0.6 and a sensor of radius 10: food nearer than 4 tempts the zombie.
    {"PatrolFoodNear", Patrol, TNone, nullptr, "Food", nullptr, 3.0f, false, 0.6f, Pursuit, TFood, "Food"},
    {"PatrolFoodFar", Patrol, TNone, nullptr, "Food", nullptr, 5.0f, false, 0.6f, Patrol, TWaypoint, nullptr},
    {"AlertedPlayer", Alerted, TNone, nullptr, "Player", "Noise A", -1, false, 0.5f, Pursuit, TPlayer, "Player"},
    {"AlertedNoiseOffToTheSide", Alerted, TNone, nullptr, nullptr, "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    {"AlertedLightAfterNoise", Alerted, TNone, nullptr, "Light A", "Noise A", -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"AlertedFoodWithNothingElse", Alerted, TNone, nullptr, "Food", nullptr, -1, false, 0.5f, Pursuit, TFood, "Food"},
    {"AlertedFoodWithANoise", Alerted, TNone, nullptr, "Food", "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    {"PursuitFoodThenNoise", Pursuit, TFood, "Food", nullptr, "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    {"PursuitSameNoise", Pursuit, TAudio, "Noise A", nullptr, "Noise A", -1, false, 0.5f, Pursuit, TAudio, "Noise A"},
    {"PursuitOtherNoise", Pursuit, TAudio, "Noise A", nullptr, "Noise B", -1, false, 0.5f, Alerted, TAudio, "Noise B"},
    {"PursuitSameLight", Pursuit, TLight, "Light A", "Light A", nullptr, -1, false, 0.5f, Pursuit, TLight, "Light A"},
    {"PursuitOtherLight", Pursuit, TLight, "Light A", "Light B", nullptr, -1, false, 0.5f, Alerted, TLight, "Light B"},
    {"PursuitFoodThenLight", Pursuit, TFood, "Food", "Light A", nullptr, -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"PursuitNoiseThenLight", Pursuit, TAudio, "Noise A", "Light A", nullptr, -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"PursuitNoiseThenPlayer", Pursuit, TAudio, "Noise A", "Player", nullptr, -1, false, 0.5f, Pursuit, TPlayer, "Player"},
    {"PursuitPlayerUnseenHearsNoise", Pursuit, TPlayer, "Player", nullptr, "Noise A", -1, false, 0.5f, Pursuit, TPlayer, "Player"},
    {"PursuitPlayerInMeleeReach", Pursuit, TPlayer, "Player", "Player", nullptr, -1, true, 0.5f, Attack, TPlayer, "Player"},
    {"PursuitNoiseInMeleeReachIsNoAttack", Pursuit, TAudio, "Noise A", nullptr, "Noise A", -1, true, 0.5f, Pursuit, TAudio, "Noise A"},
    {"AttackPlayerInReach", Attack, TPlayer, "Player", "Player", nullptr, -1, true, 0.5f, Attack, TPlayer, "Player"},
    {"AttackPlayerOutOfReach", Attack, TPlayer, "Player", "Player", nullptr, -1, false, 0.5f, Pursuit, TPlayer, "Player"},
    {"AttackPlayerUnseen", Attack, TPlayer, "Player", nullptr, "Noise A", -1, true, 0.5f, Alerted, TPlayer, "Player"},
    {"FeedingUndisturbed", Feeding, TFood, "Food", "Food", nullptr, -1, false, 0.5f, Feeding, TFood, "Food"},
    {"FeedingPlayer", Feeding, TFood, "Food", "Player", nullptr, -1, false, 0.5f, Alerted, TPlayer, "Player"},
    {"FeedingLight", Feeding, TFood, "Food", "Light A", nullptr, -1, false, 0.5f, Alerted, TLight, "Light A"},
    {"FeedingNoise", Feeding, TFood, "Food", nullptr, "Noise A", -1, false, 0.5f, Alerted, TAudio, "Noise A"},
    // Full on entry: off to the current waypoint (the first, none was chosen yet).
    {"FeedingFull", Feeding, TFood, "Food", nullptr, nullptr, -1, false, 0.95f, Alerted, TWaypoint, nullptr},
};

class StateHandOver : public ::testing::TestWithParam<HandOver> {};

// One row is one fresh world and one decision: give the zombie its old target, enter the state,
// let a frame pass, write what it perceives, then call OnUpdate a single time. The returned state
// and the target record are checked together, because the next state relies on the target the
// previous one leaves behind.
TEST_P(StateHandOver, AdoptsTheThreatAndNamesTheNextState) {
    const HandOver& row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    // The whole set of objects is placed whatever the row needs, so rows differ in the threats
    // written and not in the world. The second light and noise serve the rows where a chased light
    // or noise is replaced by another one.
    setup.others = {player({3, 0.9f, 0}),       beam("Light A", {-3, 1, 0}), beam("Light B", {-5, 1, 0}),
                    noise("Noise A", {3, 0.1f, 4}, 3), noise("Noise B", {-3, 0.1f, 4}, 3), food("Food", {0, 0.15f, 0})};
    rig.load(setup);
    rig.frame();
    AIState* s = rig.z->state(row.state);
    ASSERT_NE(s, nullptr);
    // The target must be in place before the state is entered, since Pursuit asks for a path to it
    // on entry.
    if (row.targetObject) rig.target(row.targetType, row.targetObject);
    s->OnEnterState();
    rig.frame();  // the path to the target is computed in this frame

    // These values go in after the last frame and straight before OnUpdate. A threat record stands
    // for one frame's perception, so another frame in between would separate what was written from
    // the update meant to read it.
    rig.z->setSatisfaction(row.satisfaction);
    rig.z->setInMeleeRange(row.melee);
    if (row.seen) rig.see(seenType(row.seen), row.seen, row.seenDistance);
    if (row.heard) rig.hear(row.heard);
    EXPECT_EQ(s->OnUpdate(), row.expected);
    EXPECT_EQ(rig.z->targetType(), row.expectedTarget);
    if (row.expectedObject) {
        // Comparing collider ids tells Noise A from Noise B, which the target type alone cannot.
        EXPECT_EQ(rig.z->targetColliderID(), rig.collider(row.expectedObject)->instanceId());
        // Exact equality holds because the threat was written with the object's own position,
        // which the state has to pass on unchanged.
        EXPECT_EQ(rig.z->targetPosition(), rig.at(row.expectedObject));
    }
    if (row.expectedTarget == TWaypoint) EXPECT_EQ(rig.z->targetPosition(), setup.waypoints[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, StateHandOver, ::testing::ValuesIn(kHandOvers),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Idle ---

struct IdleRange {
    // Bounds in seconds. Equal bounds, as in 10 to 10, leave a single possible time, while 2 to 3
    // leaves a real draw whose limits can be checked.
    float min, max;
};
class IdleTimer : public ::testing::TestWithParam<IdleRange> {};

// Here the machine runs Idle itself. The drawn time differs from range to range, so the test reads
// it from the state and then measures the actual switch against it.
TEST_P(IdleTimer, HandsOverToAlertedJustAfterTheDrawnTime) {
    const IdleRange range = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Idle;
    setup.states = {{"AIZombieState_Idle1", {{"_idleTimeRange", {range.min, range.max}}}}};
    rig.load(setup);
    rig.frame();
    // Read after the first frame, when the machine has entered Idle and the time has been drawn.
    const float idleTime = rig.state<game::AIZombieState_Idle1>()->idleTime();
    EXPECT_GE(idleTime, range.min);
    EXPECT_LE(idleTime, range.max);
    // Waits one second beyond the longest possible draw, so 4 seconds for the range 2 to 3. If no
    // switch came, the result would be negative and the comparison below would fail too.
    const double left = rig.timeLeaving(Idle, range.max + 1.0);
    EXPECT_EQ(rig.z->currentStateType(), Alerted);
    // The visit's own clock (started with the first update) went just past the drawn time.
    EXPECT_GT(rig.state<game::AIZombieState_Idle1>()->timer(), idleTime);
    // The switch time counts from the start of the world, which serves as the visit's length
    // because Idle is entered right at the start. The tolerance is one and a half frames of 0.02
    // seconds, as the switch can fall only on a frame.
    EXPECT_NEAR(left, idleTime, 0.03);
    // It is sent to its current waypoint, the first one.
    EXPECT_EQ(rig.z->targetType(), TWaypoint);
    EXPECT_EQ(rig.agent()->destination(), setup.waypoints[0]);
}

INSTANTIATE_TEST_SUITE_P(Ranges, IdleTimer, ::testing::Values(IdleRange{10, 10}, IdleRange{2, 3}), [](const auto& info) {
    return "From" + zztest::num(info.param.min) + "To" + zztest::num(info.param.max) + "Seconds";
});

// The target and the animator values are first set to something Idle must not keep, so a value
// that entering failed to reset would show. No frame runs between the call and the checks, which
// ties the result to OnEnterState alone.
TEST(IdleState, EnteringClearsTheTargetAndTheAnimatorValues) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.others = {player({3, 0.9f, 0})};
    rig.load(setup);
    rig.frame();
    rig.target(TPlayer, "Player");
    rig.z->setSpeed(2);
    rig.z->setSeeking(1);
    rig.z->setFeeding(true);
    rig.z->setAttackType(5);
    rig.state<game::AIZombieState_Idle1>()->OnEnterState();
    EXPECT_EQ(rig.z->targetType(), TNone);
    EXPECT_FALSE(rig.z->targetTrigger()->enabled());
    EXPECT_EQ(rig.z->speed(), 0.0f);
    EXPECT_EQ(rig.z->seeking(), 0);
    EXPECT_FALSE(rig.z->feeding());
    EXPECT_EQ(rig.z->attackType(), 0);
    // The work is split: the agent moves the zombie and the states turn it. If the agent also
    // wrote the rotation, it would compete with the turning done by the states.
    EXPECT_TRUE(rig.agent()->updatePosition());
    EXPECT_FALSE(rig.agent()->updateRotation());
    EXPECT_TRUE(zz::Log::lines().back() == "Entering Idle State");
}

// --- Patrol ---

struct CornerAngle {
    // Measured to the right of +z, which is also the zombie's forward axis since its yaw is 0.
    float degrees;
    const char* expected;  // the recorded types of the first frames, P(atrol) and A(lerted)
};
class PatrolCorner : public ::testing::TestWithParam<CornerAngle> {};

// One waypoint 8 m away at an angle from the zombie's forward axis, so the path's next corner
// is the waypoint itself.
TEST_P(PatrolCorner, TurnsOnTheSpotOnlyBeyondTheThreshold) {
    // One frame is run per letter of the expected string, and the state after that frame is
    // appended as a letter. The two strings then show the whole sequence, so a state that is left
    // and entered again within a few frames cannot go unnoticed.
    const CornerAngle row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Patrol;
    // The zombie stands at the origin because the waypoint's angle is laid out from there; any
    // other place would change the angle it sees.
    setup.position = {0, 0, 0};
    setup.waypoints = {around({0, 0, 0}, row.degrees, 8)};
    rig.load(setup);
    const float yaw = rig.z->transform().eulerAngles().y;
    std::string seen;
    for (size_t i = 0; i < std::string(row.expected).size(); ++i) {
        rig.frame();
        // A third state gives a question mark, which no expected string contains, so it fails the
        // comparison.
        seen += rig.z->currentStateType() == Patrol ? 'P' : rig.z->currentStateType() == Alerted ? 'A' : '?';
    }
    EXPECT_EQ(seen, row.expected);
    // The 60 degree row is left out because Patrol turns the zombie as it walks. In the rows with
    // an A, nine frames last about 0.18 seconds, well short of the 1.5 seconds Alerted waits
    // before choosing a direction, so the yaw must be unchanged.
    if (std::string(row.expected).find('A') != std::string::npos)
        EXPECT_NEAR(rig.z->transform().eulerAngles().y, yaw, 1e-3f) << "neither state turned the zombie";
}

// 60: walked (turning towards the path). 100: off to Alerted at the first update with a path.
// 85, between Patrol's 80 and Alerted's 90: Patrol hands over, Alerted hands straight back, on
// successive frames, and neither turns the zombie.
INSTANTIATE_TEST_SUITE_P(Angles, PatrolCorner,
                         ::testing::Values(CornerAngle{60, "PPPPPPPPP"}, CornerAngle{100, "PAAAAAAAA"},
                                           CornerAngle{85, "PAPAPAPAP"}),
                         [](const auto& info) { return "Degrees" + std::to_string(int(info.param.degrees)); });

// With Alerted turning until the path is within 45 degrees (as the zombie prefab has it), the
// right-angled corners of this round are turned at, not handed back and forth. Without root
// motion the agent walks on while Alerted turns, so the zombie reaches the third waypoint
// before it patrols again, and Patrol has to notice that it is there already.
TEST(PatrolState, WalksTheNetworkInOrder) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Patrol;
    setup.states = {{"AIZombieState_Alerted1", {{"_waypointAngleThreshold", 45}}}};
    setup.position = {0, 0, -1};
    setup.agentSpeed = 3.0f;
    // Three corners of a square, starting 7 units ahead of the zombie. The legs are 7, 6 and 6
    // units long, so at speed 3 the walk to the last waypoint takes a little over 6 seconds plus
    // the turns.
    setup.waypoints = {{0, 0, 6}, {6, 0, 6}, {6, 0, 0}};
    rig.load(setup);
    std::vector<int> visited;
    // Ends as soon as four entries are collected, and otherwise after 50 frames times 30 seconds,
    // so a zombie that gets stuck fails the comparison instead of hanging the test.
    for (int i = 0; i < 50 * 30 && visited.size() < 4; ++i) {
        rig.frame();
        // Records a waypoint when it differs from the last one noted, so the many frames spent
        // walking to it leave one entry. A skipped waypoint would still show as a gap in the list.
        if (visited.empty() || visited.back() != rig.z->currentWaypoint()) visited.push_back(rig.z->currentWaypoint());
    }
    // The last 0 shows that the round wraps from the final waypoint to the first.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0}));
}

struct Reached {
    AITargetType target;
    bool isReached;
    int expectedWaypoint;
};
class PatrolDestination : public ::testing::TestWithParam<Reached> {};

// Calls the handler directly instead of walking there, so the kind of target and the reached flag
// can be varied independently. The round must move on for a waypoint that was reached, and stay
// put when the flag is false or the zombie was after something else.
TEST_P(PatrolDestination, AdvancesOnlyWhenAWaypointIsReached) {
    const Reached row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.others = {noise("Noise A", {3, 0.1f, 4}, 3)};
    rig.load(setup);
    rig.frame();
    auto* patrol = rig.state<game::AIZombieState_Patrol1>();
    patrol->OnEnterState();  // waypoint 0 becomes the target
    // The noise object also stands in for the light: the handler's decision depends on the type in
    // the target record, and the object just supplies a collider and a position.
    if (row.target != TWaypoint) rig.target(row.target, "Noise A");
    patrol->OnDestinationReached(row.isReached);
    EXPECT_EQ(rig.z->currentWaypoint(), row.expectedWaypoint);
    if (row.expectedWaypoint == 1) EXPECT_EQ(rig.agent()->destination(), setup.waypoints[1]);
}

INSTANTIATE_TEST_SUITE_P(Table, PatrolDestination,
                         ::testing::Values(Reached{TWaypoint, true, 1}, Reached{TWaypoint, false, 0},
                                           Reached{TAudio, true, 0}, Reached{TLight, true, 0}),
                         [](const auto& info) {
                             const char* target = info.param.target == TWaypoint ? "Waypoint"
                                                  : info.param.target == TAudio  ? "Noise"
                                                                                 : "Light";
                             return std::string(target) + (info.param.isReached ? "Reached" : "NotReached");
                         });

// --- Alerted ---

struct ThreatAngle {
    float degrees;
    bool light;
    AIStateType expected;
};
class AlertedThreat : public ::testing::TestWithParam<ThreatAngle> {};

// A noise close to the forward axis, at 5 degrees on either side, starts a chase; at 50 degrees
// the zombie must turn first. A light at the same 5 degrees is adopted as the target but leaves
// the zombie in Alerted, so the type of threat matters as well as the angle.
TEST_P(AlertedThreat, ChasesANoiseItFacesButNeverALight) {
    const ThreatAngle row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, 0};
    // Six units away from the origin, where the zombie stands, so the angle in the row is the
    // angle it has to deal with. The noise's radius of 8 reaches past the zombie.
    const zz::Vector3 where = around({0, 0.1f, 0}, row.degrees, 6);
    setup.others = {row.light ? beam("Threat", where) : noise("Threat", where, 8)};
    rig.load(setup);
    rig.frame();
    auto* alerted = rig.state<game::AIZombieState_Alerted1>();
    alerted->OnEnterState();
    rig.frame();
    if (row.light) rig.see(TLight, "Threat");
    else rig.hear("Threat");
    EXPECT_EQ(alerted->OnUpdate(), row.expected);
    EXPECT_EQ(rig.z->targetType(), row.light ? TLight : TAudio);
}

INSTANTIATE_TEST_SUITE_P(Table, AlertedThreat,
                         ::testing::Values(ThreatAngle{5, false, Pursuit}, ThreatAngle{-5, false, Pursuit},
                                           ThreatAngle{50, false, Alerted}, ThreatAngle{5, true, Alerted}),
                         [](const auto& info) {
                             return std::string(info.param.light ? "Light" : "Noise") + "At" +
                                    zztest::num(info.param.degrees) + "Degrees";
                         });

// A real noise sphere 50 degrees to the right, heard every physics step.
ZombieSetup noiseToTheRight(float intelligence) {
    // The intelligence decides how the zombie picks its turning direction: at 1 it turns towards
    // the noise, at 0 it may turn either way. The noise's radius of 8 covers the 6 units to the
    // zombie.
    ZombieSetup setup;
    setup.initial = Alerted;
    setup.position = {0, 0, 0};
    setup.machine = {{"_intelligence", intelligence}};
    setup.others = {noise("Noise", around({0, 0.1f, 0}, 50, 6), 8)};
    return setup;
}

TEST(AlertedState, AWiseZombieTurnsTowardsTheNoiseAndGivesChase) {
    ZombieStatesRig rig;
    rig.load(noiseToTheRight(1.0f));
    // No decision before 1.5 s, then the right way at 45 degrees per second until within 10.
    rig.runUntil(1.5);
    EXPECT_EQ(rig.z->seeking(), 0);
    EXPECT_NEAR(rig.z->transform().eulerAngles().y, 0.0f, 1e-3f);
    rig.runUntil(1.6);
    // The decision needs more than 1.5 seconds, so it falls on a frame between the two times
    // checked; 1 means turning right, where the noise is.
    EXPECT_EQ(rig.z->seeking(), 1);
    const double chased = rig.timeLeaving(Alerted, 3.0);
    EXPECT_EQ(rig.z->currentStateType(), Pursuit);
    // 1.52 is the first frame past the 1.5 second wait. From there the zombie turns from 50
    // degrees off to 10 degrees off, which is 40 degrees at 45 per second or about 0.89 seconds,
    // so the chase starts near 2.41 seconds.
    EXPECT_NEAR(chased, 1.52 + 40.0 / 45.0, 0.05);
    EXPECT_NEAR(rig.z->transform().eulerAngles().y, 40.0f, 1.0f);
}

TEST(AlertedState, AZombieWithoutIntelligenceTurnsEitherWayEveryDecision) {
    ZombieStatesRig rig;
    ZombieSetup setup = noiseToTheRight(0.0f);
    setup.others = {noise("Noise", around({0, 0.1f, 0}, 170, 6), 8)};  // behind it: the chase comes late
    rig.load(setup);
    std::vector<double> decisions;
    std::set<int> directions;
    int last = 0;
    double lastDecision = 0.0;
    // Stops early if the zombie happens to face the noise and gives chase, because Alerted's timer
    // and turns no longer say anything after that.
    while (rig.now() < 12.0 && rig.z->currentStateType() == Alerted) {
        rig.frame();
        const auto* alerted = rig.state<game::AIZombieState_Alerted1>();
        // The state sets this timer back to zero when it decides, so a zero after a frame marks a
        // decision in that frame. The first gap is counted from time zero, the later ones from the
        // decision before.
        if (alerted->directionChangeTimer() == 0.0f) {
            decisions.push_back(rig.now() - lastDecision);
            lastDecision = rig.now();
        }
        // Starting from 0 keeps the standing zombie before its first decision out of the set. If
        // it later stopped turning, 0 would be inserted and the comparison with -1 and 1 would
        // fail.
        if (rig.z->seeking() != last) directions.insert(last = rig.z->seeking());
    }
    ASSERT_GE(decisions.size(), 3u);
    for (double gap : decisions) EXPECT_GT(gap, 1.5);
    EXPECT_EQ(directions, (std::set<int>{-1, 1})) << "seeded draws give both directions";
}

TEST(AlertedState, TenQuietSecondsSendItToItsWaypointThenToPatrol) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Alerted;
    setup.position = {0, 0, 0};
    setup.waypoints = {{0, 0, -8}};  // straight behind it
    rig.load(setup);
    // Without a target it turns a random way every 1.5 s; the countdown alone ends the search.
    rig.runUntil(9.9);
    EXPECT_EQ(rig.z->currentStateType(), Alerted);
    EXPECT_EQ(rig.z->targetType(), TNone);
    // One frame past the ten seconds, so the countdown has just run out and the update has handed
    // the zombie its waypoint.
    rig.runUntil(10.02);
    EXPECT_EQ(rig.z->targetType(), TWaypoint);
    EXPECT_EQ(rig.z->targetPosition(), setup.waypoints[0]);
    // Then it turns towards the waypoint (after at most one more 1.5 s wait, at 45 degrees per
    // second) and patrols once the corner is within 90 degrees.
    const double patrol = rig.timeLeaving(Alerted, 6.0);
    EXPECT_EQ(rig.z->currentStateType(), Patrol);
    // The bound allows for a full half turn: 10.02 + 1.5 + 4 gives 15.52 seconds. A timeout would
    // return -1 and satisfy this line, which is why the check for Patrol above it is needed.
    EXPECT_LE(patrol, 10.02 + 1.5 + 180.0 / 45.0);
}

// A waypoint the agent cannot reach (far off the mesh: no complete path) or a path that is
// gone is given up for the next waypoint.
TEST(PatrolState, APartialOrLostPathMovesOnToTheNextWaypoint) {
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "path lost" : "waypoint unreachable");
        ZombieStatesRig rig;
        ZombieSetup setup;
        setup.position = {0, 0, 0};
        // In the unreachable case the first waypoint lies 60 units out, off the mesh, while in the
        // lost case it is an ordinary one 6 units ahead whose path is then taken away. The second
        // waypoint is reachable in both.
        setup.waypoints = {lost ? zz::Vector3{0, 0, 6} : zz::Vector3{0, 0, 60}, {0, 0, 4}, {0, 0, 5}};
        rig.load(setup);
        rig.frame();
        auto* patrol = rig.state<game::AIZombieState_Patrol1>();
        patrol->OnEnterState();
        ASSERT_EQ(rig.z->currentWaypoint(), 0);
        // The path is worked out during later frames. Its status says nothing while it is pending,
        // and a reset before it arrives would not test the loss of a finished path.
        for (int i = 0; i < 3 && rig.agent()->pathPending(); ++i) rig.frame();
        if (lost) rig.agent()->resetPath();
        else ASSERT_NE(rig.agent()->pathStatus(), zz::NavPathStatus::Complete);
        // Patrol deals with the bad path inside its own update: it stays the current choice and
        // sends the agent to waypoint 1 at once.
        EXPECT_EQ(patrol->OnUpdate(), Patrol);
        EXPECT_EQ(rig.z->currentWaypoint(), 1);
        EXPECT_EQ(rig.agent()->destination(), setup.waypoints[1]);
    }
}

// News restarts the search's countdown: a noise (even one it does not face) or a light.
TEST(AlertedState, ANoiseOrALightRestartsTheCountdown) {
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "noise");
        ZombieStatesRig rig;
        ZombieSetup setup;
        setup.position = {0, 0, 0};
        // At 120 degrees the threat is well outside the angle that would start a chase, so the
        // state stays Alerted and its countdown can be read after the news.
        setup.others = {light ? beam("Threat", around({0, 0.1f, 0}, 120, 6)) : noise("Threat", around({0, 0.1f, 0}, 120, 6), 8)};
        rig.load(setup);
        rig.frame();
        auto* alerted = rig.state<game::AIZombieState_Alerted1>();
        alerted->OnEnterState();
        // The machine keeps no state current, so the countdown moves through these calls alone:
        // 100 updates of 0.02 seconds.
        for (int i = 0; i < 100; ++i) {  // two quiet seconds
            rig.frame();
            alerted->OnUpdate();
        }
        EXPECT_NEAR(alerted->timer(), alerted->maxDuration() - 2.0f, 0.03f);
        rig.frame();
        if (light) rig.see(TLight, "Threat");
        else rig.hear("Threat");
        EXPECT_EQ(alerted->OnUpdate(), Alerted);
        // The timer must be back at its full length, not one frame below it, so the restart has to
        // come after this frame's time has been subtracted.
        EXPECT_FLOAT_EQ(alerted->timer(), alerted->maxDuration());
        EXPECT_EQ(rig.z->targetType(), light ? TLight : TAudio);
    }
}

// Food draws an alert zombie only when it has nothing else: no noise, and no target yet.
TEST(AlertedState, ChasesFoodOnlyWithoutATarget) {
    struct Case {
        const char* name;
        AITargetType target;  // None: none
        bool alsoHeard;
        bool chases;
    };
    // The first row is the single one that leads to a chase; the others each add one thing that
    // must hold the zombie back. A waypoint or a noise as the target blocks the food, and so does
    // a noise that is merely heard with no target set.
    for (const Case& c : {Case{"nothing else", TNone, false, true}, Case{"a waypoint as target", TWaypoint, false, false},
                          Case{"a noise as target", TAudio, false, false}, Case{"a noise heard", TNone, true, false}}) {
        SCOPED_TRACE(c.name);
        ZombieStatesRig rig;
        ZombieSetup setup;
        setup.position = {0, 0, 0};
        setup.others = {food("Food", {0, 0.15f, 3}), noise("Noise", around({0, 0.1f, 0}, 120, 6), 8)};
        rig.load(setup);
        rig.frame();
        auto* alerted = rig.state<game::AIZombieState_Alerted1>();
        alerted->OnEnterState();
        // Called for its side effect of making the current waypoint the target; the returned
        // position is not needed.
        if (c.target == TWaypoint) rig.z->GetWaypointPosition(false);
        if (c.target == TAudio) rig.target(TAudio, "Noise");
        rig.frame();
        rig.see(TFood, "Food");
        if (c.alsoHeard) rig.hear("Noise");
        const AIStateType next = alerted->OnUpdate();
        if (c.chases) {
            EXPECT_EQ(next, Pursuit);
            EXPECT_EQ(rig.z->targetType(), TFood);
        } else {
            EXPECT_NE(next, Pursuit);  // it goes on searching (or back to its round)
            EXPECT_NE(rig.z->targetType(), TFood);
        }
    }
}

// --- Pursuit ---

// One pursuit from the first frame on, through the frames while its first path is computed,
// until forty seconds of it are over.
TEST(PursuitState, GivesUpAfterFortySecondsEvenWithThePlayerInView) {
    // The zombie perceives the player for real here, and the speed of zero keeps it from arriving.
    // The time limit is then the one thing left that can end the chase.
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Pursuit;
    setup.position = {0, 0, 0};
    setup.agentSpeed = 0.0f;  // it never gets there
    setup.others = {player({0, 0.9f, 4})};
    rig.load(setup);
    rig.frame();
    const double entered = rig.now();
    rig.runUntil(1.0);
    // Shows that the player was really picked up, so the later switch cannot be put down to a
    // chase without a target.
    EXPECT_EQ(rig.z->targetType(), TPlayer);
    const double gaveUp = rig.timeLeaving(Pursuit, 41.0);
    EXPECT_EQ(rig.z->currentStateType(), Patrol);
    // The clock starts after the first frame, and the allowance is one frame of 0.02 seconds with
    // a little for rounding.
    EXPECT_NEAR(gaveUp - entered, 40.0, 0.021);
    // Goes through the recorded history because a short visit to another state would restart the
    // pursuit and yet leave the final state looking right.
    for (const game::AIStateSwitch& s : rig.z->stateSwitches())
        EXPECT_TRUE(s.to == Pursuit || s.to == Patrol) << "left the chase for " << static_cast<int>(s.to) << " at "
                                                       << s.time << ": " << s.reason;
}

TEST(PursuitState, AFirstPathStillBeingComputedKeepsTheChaseStanding) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, 0};
    setup.others = {player({0, 0.9f, 6})};
    rig.load(setup);
    rig.frame();
    auto* pursuit = rig.state<game::AIZombieState_Pursuit1>();
    rig.target(TPlayer, "Player");
    pursuit->OnEnterState();
    // No frame may run between entering and updating, since it could finish the path. The
    // assertion makes sure that the update below really meets a pending one.
    ASSERT_TRUE(rig.agent()->pathPending());
    // A non-zero speed is set first so that the zero found afterwards must come from the update.
    rig.z->setSpeed(3.0f);
    EXPECT_EQ(pursuit->OnUpdate(), Pursuit);
    EXPECT_EQ(rig.z->speed(), 0.0f);  // it waits for the path
}

struct Repath {
    const char* name;
    bool seen;
    // Handed to the threat record in place of the measured distance, so 200 can be tried in a
    // small world without placing anything that far away.
    float distance;
    // Distance 10 gives 10 × 0.035 = 0.35 seconds, within the limits. Distance 1 gives 0.035,
    // which is raised to the minimum of 0.05 for a seen threat and 0.25 for a heard one. Distance
    // 200 gives 7, which is cut to 5.
    float delay;
};
class PursuitRepath : public ::testing::TestWithParam<Repath> {};

// The threat moves a little every frame; the destination follows at most every
// clamp(distance × 0.035, min, max) seconds, while the target record follows every frame.
TEST_P(PursuitRepath, FollowsAMovingThreatAtTheDelayForItsDistance) {
    const Repath row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, -8};
    // A standing zombie cannot reach the threat, which would end or change the pursuit during the
    // up to 15.2 seconds this runs.
    setup.agentSpeed = 0.0f;
    setup.others = {row.seen ? player({0, 0.9f, 0}, "Threat") : noise("Threat", {0, 0.1f, 0}, 3)};
    rig.load(setup);
    rig.frame();
    auto* pursuit = rig.state<game::AIZombieState_Pursuit1>();
    rig.target(row.seen ? TPlayer : TAudio, "Threat");
    pursuit->OnEnterState();
    // The destination chosen on entry is the starting point, so the first change recorded is the
    // first new path request and its delay counts from entry.
    zz::Vector3 destination = rig.agent()->destination();
    std::vector<double> changes;
    double enteredAt = rig.now();
    zz::Transform& threat = rig.find("Threat")->transform();
    // Three delays and a margin leave room for the two changes the test demands even when each
    // comes a frame late; for 0.35 this is 1.25 seconds.
    while (rig.now() - enteredAt < row.delay * 3.0 + 0.2) {
        rig.frame();
        // The step is small, but it makes a new request visible as a changed destination. With a
        // threat that stood still, a repeated request would look the same as none.
        threat.setPosition(threat.position() + zz::Vector3(0.01f, 0, 0));
        if (row.seen) rig.see(TPlayer, "Threat", row.distance);
        else rig.hear("Threat", row.distance);
        ASSERT_EQ(pursuit->OnUpdate(), Pursuit);
        EXPECT_EQ(rig.z->targetPosition(), threat.position());
        if (rig.agent()->destination() != destination) {
            destination = rig.agent()->destination();
            changes.push_back(rig.now());
        }
    }
    ASSERT_GE(changes.size(), 2u);
    double previous = enteredAt;
    for (double t : changes) {
        // Both limits matter: a shorter gap would mean that the delay is ignored, and a longer one
        // that more than a single frame was lost after it ran out.
        EXPECT_GT(t - previous, row.delay - 1e-4);
        EXPECT_LE(t - previous, row.delay + 0.021);
        previous = t;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PursuitRepath,
                         ::testing::Values(Repath{"SeenAt10", true, 10, 0.35f}, Repath{"HeardAt10", false, 10, 0.35f},
                                           Repath{"SeenNear", true, 1, 0.05f}, Repath{"HeardNear", false, 1, 0.25f},
                                           Repath{"SeenFar", true, 200, 5.0f}, Repath{"HeardFar", false, 200, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PursuitState, RunsToWhereThePlayerWasLastSeenThenTurnsAlert) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, -8};
    setup.agentSpeed = 2.0f;
    setup.others = {player({0, 0.9f, -4})};
    rig.load(setup);
    rig.frame();
    auto* pursuit = rig.state<game::AIZombieState_Pursuit1>();
    rig.target(TPlayer, "Player");
    pursuit->OnEnterState();
    rig.frame();
    // The one sighting of the test. It is written before the player is moved, so the target record
    // holds the place where he stood.
    rig.see(TPlayer, "Player");
    ASSERT_EQ(pursuit->OnUpdate(), Pursuit);
    const zz::Vector3 lastSeen = rig.at("Player");
    rig.find("Player")->transform().setPosition({8, 0.9f, 8});  // out of sight, far away

    AIStateType next = Pursuit;
    // Up to 5 seconds. The player's last place is 4 units off, so at speed 2 the zombie needs
    // about 2 seconds and the limit catches one that does not arrive.
    for (int i = 0; i < 250 && next == Pursuit; ++i) {
        rig.frame();
        next = pursuit->OnUpdate();
        EXPECT_EQ(rig.z->targetPosition(), lastSeen);
    }
    EXPECT_EQ(next, Alerted);
    EXPECT_TRUE(rig.z->isTargetReached());
    // The parts are the target trigger's radius of 1, the zombie's capsule radius of 0.35 and the
    // 0.9 by which the player's position lies above the floor. Touching the trigger counts as
    // arriving, so the zombie may stop this far from the point.
    EXPECT_LT(glm::distance(rig.z->transform().position(), lastSeen), 1.0f + 0.35f + 0.9f);
}

TEST(PursuitState, AReachedNoiseIsForgotten) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, -8};
    setup.agentSpeed = 2.0f;
    // Three units ahead, while the trigger around it has a radius of 1, so at speed 2 the zombie
    // arrives long before the 200 frames are over.
    setup.others = {noise("Noise", {0, 0.1f, -5}, 3)};
    rig.load(setup);
    rig.frame();
    auto* pursuit = rig.state<game::AIZombieState_Pursuit1>();
    rig.target(TAudio, "Noise");
    pursuit->OnEnterState();
    AIStateType next = Pursuit;
    for (int i = 0; i < 200 && next == Pursuit; ++i) {
        rig.frame();
        next = pursuit->OnUpdate();
    }
    EXPECT_EQ(next, Alerted);
    // Clearing the target also switches its trigger off, so the spot already searched cannot
    // report an arrival again.
    EXPECT_EQ(rig.z->targetType(), TNone);
    EXPECT_FALSE(rig.z->targetTrigger()->enabled());
}

// --- Attack ---

struct AttackDistance {
    float distance;
    float expectedSpeed;
};
class AttackSpeed : public ::testing::TestWithParam<AttackDistance> {};

// The state keeps returning Attack at both distances; what changes is the speed, which drops to 0
// at 0.5 units and stays at the configured 2 at 1.5.
TEST_P(AttackSpeed, StandsWithinTheStoppingDistance) {
    const AttackDistance row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, 0};
    setup.states = {{"AIZombieState_Attack1", {{"_speed", 2}}}};
    setup.others = {player({0, 0.9f, 5})};
    rig.load(setup);
    rig.frame();
    auto* attack = rig.state<game::AIZombieState_Attack1>();
    // The target is placed by calculation, straight ahead at the row's distance. The player's body
    // stays 5 units away and merely supplies the collider.
    const zz::Vector3 at = rig.z->transform().position() + zz::Vector3(0, 0, row.distance);
    rig.z->SetTarget(TPlayer, rig.collider("Player"), at, row.distance);
    attack->OnEnterState();
    EXPECT_EQ(rig.z->speed(), 2.0f) << "entering asks for the state's speed";
    rig.z->setInMeleeRange(true);
    // Copying the target record makes the player count as seen at exactly the same place and
    // distance. Without a visual threat the update would hand over to Alerted.
    rig.z->VisualThreat = rig.z->target();
    EXPECT_EQ(attack->OnUpdate(), Attack);
    EXPECT_EQ(rig.z->speed(), row.expectedSpeed);
}

INSTANTIATE_TEST_SUITE_P(Table, AttackSpeed, ::testing::Values(AttackDistance{0.5f, 0.0f}, AttackDistance{1.5f, 2.0f}),
                         [](const auto& info) { return "At" + zztest::num(info.param.distance) + "Units"; });

TEST(AttackState, PicksAnAttackEveryFrameInReachAndNoneOnLeaving) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Attack;
    setup.position = {0, 0, 0};
    setup.others = {player({0, 0.9f, 2.0f})};  // within the cone from the sensor 1.6 up
    rig.load(setup);
    // Must be set before the first frame, since Attack hands over to Pursuit in its first update
    // when the player is out of reach.
    rig.z->setInMeleeRange(true);
    rig.frame();
    std::set<int> attacks;
    for (int i = 0; i < 100; ++i) {
        rig.z->setInMeleeRange(true);  // the player's melee zone would report this
        rig.frame();
        ASSERT_EQ(rig.z->currentStateType(), Attack) << "frame " << i;
        attacks.insert(rig.z->attackType());
    }
    // The set is sorted, so its first and last entries are the smallest and largest variants
    // drawn, and these two checks bound them all. A 0 would mean a frame in Attack without an
    // attack chosen.
    EXPECT_GE(*attacks.begin(), 1);
    EXPECT_LE(*attacks.rbegin(), 107);
    // Even draws from 107 variants would give about 65 different ones in 100 frames, so 40 leaves
    // room for chance while a variant kept for many frames would fall short.
    EXPECT_GT(attacks.size(), 40u) << "a new variant every frame";
    rig.z->setInMeleeRange(false);
    rig.frame();
    EXPECT_EQ(rig.z->currentStateType(), Pursuit);
    EXPECT_EQ(rig.z->attackType(), 0);
}

// No threat is written before the update, so the player counts as unseen. The zombie faces where
// he stood, along +x, in that one update, and the forward axis stays level although his position
// is 0.9 above the floor.
TEST(AttackState, ThePlayerUnseenLeavesItAlertFacingWhereHeStood) {
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, 0};
    setup.others = {player({4, 0.9f, 0})};  // to its right
    rig.load(setup);
    rig.frame();
    auto* attack = rig.state<game::AIZombieState_Attack1>();
    rig.target(TPlayer, "Player");
    attack->OnEnterState();
    const int variant = rig.z->attackType();
    EXPECT_GE(variant, 1);
    EXPECT_LE(variant, 107);
    EXPECT_EQ(attack->OnUpdate(), Alerted);
    const zz::Vector3 forward = rig.z->transform().forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    // The variant is cleared by leaving the state; called by hand here, as no machine performs the
    // switch.
    attack->OnExitState();
    EXPECT_EQ(rig.z->attackType(), 0);
}

// --- the head look-at pass of Pursuit and Attack ---

struct LookAt {
    AIStateType state;
    float degrees;
    float expectedAfterOneSecond;
};
class HeadLookAt : public ::testing::TestWithParam<LookAt> {};

TEST_P(HeadLookAt, TheWeightMovesByTheFrameTimeTowardsItsGoal) {
    const LookAt row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.position = {0, 0, 0};
    // The player is placed low so that his height adds only about one degree, and the angle in the
    // row decides whether he is within the 15 degree limit.
    setup.others = {player(around({0, 0.1f, 0}, row.degrees, 5))};
    rig.load(setup);
    rig.frame();
    rig.target(TPlayer, "Player");
    AIState* s = rig.z->state(row.state);
    s->OnEnterState();
    auto weight = [&] {
        return row.state == Pursuit ? rig.state<game::AIZombieState_Pursuit1>()->currentLookAtWeight()
                                    : rig.state<game::AIZombieState_Attack1>()->currentLookAtWeight();
    };
    EXPECT_EQ(weight(), 0.0f);
    // Provides the 0.02 second frame time that the passes use. The rig has no animator, so the
    // test calls the look-at pass itself.
    rig.frame();
    s->OnAnimatorIKUpdated();
    // The first pass from 0 gives lerp(0, 0.7, 0.02) = 0.014.
    if (row.expectedAfterOneSecond > 0) EXPECT_NEAR(weight(), 0.7f * 0.02f, 1e-6f);
    // 49 more passes make 50 with the one above. No frame runs between them, so they share the
    // same frame time and add up to one second, ending near 0.445.
    for (int i = 1; i < 50; ++i) s->OnAnimatorIKUpdated();
    EXPECT_NEAR(weight(), row.expectedAfterOneSecond, 1e-4f);
}

// Within 15 degrees the weight rises by lerp(w, 0.7, 0.02) per pass: 0.7 (1 - 0.98^50) after
// one second at 50 passes; outside it stays at 0.
INSTANTIATE_TEST_SUITE_P(Table, HeadLookAt,
                         ::testing::Values(LookAt{Pursuit, 10, 0.7f * (1.0f - 0.36417f)},
                                           LookAt{Attack, 10, 0.7f * (1.0f - 0.36417f)}, LookAt{Pursuit, 30, 0.0f},
                                           LookAt{Attack, 30, 0.0f}),
                         [](const auto& info) {
                             return std::string(info.param.state == Pursuit ? "Pursuit" : "Attack") + "At" +
                                    zztest::num(info.param.degrees) + "Degrees";
                         });

// Attack and Feeding turn the zombie towards their target a little every frame; Pursuit,
// having reached the player it sees, faces him at once.
TEST(ZombieStates, AttackFeedingAndPursuitTurnToFaceTheirTarget) {
    struct Case {
        const char* name;
        AIStateType state;
        bool food;
        bool atOnce;
    };
    // The target stands 60 degrees to the right at 0.9 units, inside the target trigger's radius
    // of 1, so Pursuit counts it as reached straight away. The satisfaction of 0.5 keeps Feeding
    // from ending as full.
    for (const Case& c : {Case{"Attack", Attack, false, false}, Case{"Feeding", Feeding, true, false},
                          Case{"Pursuit", Pursuit, false, true}}) {
        SCOPED_TRACE(c.name);
        ZombieStatesRig rig;
        ZombieSetup setup;
        setup.position = {0, 0, 0};
        setup.agentSpeed = 0.0f;
        setup.machine = {{"_satisfaction", 0.5}};
        setup.others = {c.food ? food("Target", around({0, 0.15f, 0}, 60, 0.9f)) : player(around({0, 0.9f, 0}, 60, 0.9f), "Target")};
        rig.load(setup);
        rig.frame();
        const AITargetType type = c.food ? TFood : TPlayer;
        rig.target(type, "Target");
        AIState* s = rig.z->state(c.state);
        s->OnEnterState();
        // The height difference is dropped and the sign removed, leaving how far the zombie still
        // has to turn about the vertical axis.
        auto offBy = [&] {
            const zz::Transform& t = rig.z->transform();
            zz::Vector3 to = rig.at("Target") - t.position();
            to.y = 0.0f;
            return std::fabs(AIState::FindSignedAngle(t.forward(), to));
        };
        EXPECT_NEAR(offBy(), 60.0f, 1.0f);
        // One frame as the machine would run it: time passes, the target is seen anew, then the
        // state updates. The melee flag is true for Attack alone, because Attack would leave
        // without it and Pursuit would hand over to Attack with it.
        auto step = [&] {
            rig.frame();
            rig.see(type, "Target");
            rig.z->setInMeleeRange(c.state == Attack);
            return s->OnUpdate();
        };
        EXPECT_EQ(step(), c.state);
        if (c.atOnce) {
            ASSERT_TRUE(rig.z->isTargetReached());
            EXPECT_LT(offBy(), 1.0f);
        } else {
            // After one update the zombie must have begun to turn, by more than about a degree,
            // yet still be far from facing the target. The 49 steps that follow complete one
            // second.
            EXPECT_GT(offBy(), 20.0f);
            EXPECT_LT(offBy(), 59.0f);
        }
        for (int i = 0; i < 49; ++i) EXPECT_EQ(step(), c.state) << i;
        EXPECT_LT(offBy(), 3.0f);
    }
}

// --- Feeding without an animator ---

TEST(FeedingState, WithoutTheEatingClipItNeverRefills) {
    // The machine enters Feeding by itself and stays for two seconds. The satisfaction must be
    // exactly what was configured, because refilling depends on an animation this zombie does not
    // have, and the layer index of -1 shows that none was found.
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Feeding;
    setup.machine = {{"_satisfaction", 0.5}};
    rig.load(setup);
    rig.frames(100);
    EXPECT_EQ(rig.z->currentStateType(), Feeding);
    EXPECT_TRUE(rig.z->feeding());
    EXPECT_EQ(rig.z->satisfaction(), 0.5f);
    EXPECT_EQ(rig.state<game::AIZombieState_Feeding1>()->eatingLayerIndex(), -1);
}

// --- sounds ---

TEST(ZombieStates, EachStateLogsItsLineOnEntering) {
    ZombieStatesRig rig;
    rig.load(ZombieSetup{});
    rig.frame();
    const std::pair<AIStateType, const char*> lines[] = {
        {Idle, "Entering Idle State"},       {Patrol, "Entering Patrol State"}, {Alerted, "Entering Alerted State"},
        {Pursuit, "Entering Pursuit State"}, {Attack, "Entering Attack State"}, {Feeding, "Entering feeding State"}};
    for (const auto& [type, line] : lines) {
        // Emptying the log before entering makes the front line the first thing this state writes,
        // with nothing left from the state before it.
        zz::Log::clear();
        rig.z->state(type)->OnEnterState();
        ASSERT_FALSE(zz::Log::lines().empty());
        EXPECT_EQ(zz::Log::lines().front(), line);
    }
}

}  // namespace

namespace {

// --- with real perception ---

struct Sighting {
    const char* name;
    bool withPlayer;
    AIStateType expected;
    AITargetType expectedTarget;
};
class IdleSighting : public ::testing::TestWithParam<Sighting> {};

// A beam in front alone alerts the idle zombie; with the player in view in the same physics
// step, perception keeps the player and the zombie gives chase.
TEST_P(IdleSighting, ThePlayerOutranksALightSeenInTheSameStep) {
    // The threats come from the sensor in this test, not from the test's own writes. A single
    // frame is run, so both objects are met in the same physics step and the zombie has no chance
    // to react to the light first.
    const Sighting row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = Idle;
    setup.position = {0, 0, 0};
    setup.others = {beam("Beam", {0.5f, 1.0f, 4})};
    if (row.withPlayer) setup.others.push_back(player({0, 0.9f, 3}));
    rig.load(setup);
    rig.frame();
    EXPECT_EQ(rig.z->currentStateType(), row.expected);
    EXPECT_EQ(rig.z->targetType(), row.expectedTarget);
}

INSTANTIATE_TEST_SUITE_P(Table, IdleSighting,
                         ::testing::Values(Sighting{"LightAlone", false, Alerted, TLight},
                                           Sighting{"LightAndPlayer", true, Pursuit, TPlayer}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- off the navigation mesh ---

struct OffMesh {
    const char* name;
    AIStateType initial;
    // Each time lies half a second past the event it waits for: the idle time of 1 second set
    // below, or Alerted's ten second countdown.
    double runFor;
    AIStateType expected;
};
class OffTheMesh : public ::testing::TestWithParam<OffMesh> {};

// Beyond the floor the agent never finds the mesh: Idle still hands over when its time is up
// and Alerted only restarts its countdown, neither with a destination or a waypoint target.
TEST_P(OffTheMesh, TheCalmStatesCarryOnWithoutADestination) {
    const OffMesh row = GetParam();
    ZombieStatesRig rig;
    ZombieSetup setup;
    setup.initial = row.initial;
    setup.position = {40, 0, 40};
    setup.states = {{"AIZombieState_Idle1", {{"_idleTimeRange", {1, 1}}}}};
    rig.load(setup);
    rig.runUntil(row.runFor);
    EXPECT_FALSE(rig.agent()->isOnNavMesh());
    EXPECT_EQ(rig.z->currentStateType(), row.expected);
    EXPECT_EQ(rig.z->targetType(), TNone);
    // A countdown restarted at ten seconds has about 9.5 left at 10.5, so a value above 9 shows
    // the restart, while one left to run out would be near or below zero.
    if (row.initial == Alerted) EXPECT_GT(rig.state<game::AIZombieState_Alerted1>()->timer(), 9.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, OffTheMesh,
                         ::testing::Values(OffMesh{"Idle", Idle, 1.5, Alerted}, OffMesh{"Alerted", Alerted, 10.5, Alerted}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
