// The state machine base: registration, the state table, switching, threats, targets,
// waypoints, root-motion requests and the sensor's events, against the real engine.
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/ai/AISensor.h"
#include "game/ai/AIWaypointNetwork.h"
#include "game/core/GameSceneManager.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace aitest;
using game::AIStateType;
using game::AITargetType;

namespace {

// Describes one test state component. Both arguments are AIStateType numbers as the scene data
// holds them: in the tests below 1 is Idle, 2 Alerted, 3 Patrol and 6 Pursuit. next is the type
// the state returns when it is updated.
json baseState(int type, int next = -1) {
    return {{"type", "TestBaseState"}, {"fields", {{"stateType", type}, {"next", next}}}};
}

// A bare machine object "M" at the origin with the given states and designer fields.
json machine(json states, json fields = json::object(), std::string type = "AIStateMachine") {
    // The machine comes first and the states follow in the order given. That order matters, since
    // the first of two states with the same type wins.
    json components = json::array({{{"type", type}, {"fields", fields}}});
    for (json& s : states) components.push_back(s);
    return {{"name", "M"}, {"components", components}};
}

// Places the waypoints two units apart on the x axis, so W0 is at 2, W1 at 4 and W2 at 6. With
// emptySlot the list holds null at index 1, while the object W1 still exists in the scene.
json waypointNetwork(int count, bool emptySlot = false) {
    json list = json::array(), children = json::array();
    for (int i = 0; i < count; ++i) {
        children.push_back({{"name", "W" + std::to_string(i)}, {"position", {2.0 * (i + 1), 0, 0}}});
        list.push_back(emptySlot && i == 1 ? json(nullptr) : json("Net/W" + std::to_string(i)));
    }
    return {{"name", "Net"},
            {"components", {{{"type", "AIWaypointNetwork"}, {"fields", {{"Waypoints", list}}}}}},
            {"children", children}};
}

// The tests index this result by the order of the baseState() entries passed to machine(), so
// index 0 is the first one listed.
std::vector<TestBaseState*> statesOf(zz::GameObject* o) { return o->getComponents<TestBaseState>(); }

}  // namespace

TEST(AIStateMachineRegistration, TheZombieIsFoundUnderItsColliderItsSensorAndEveryBodyPart) {
    ZombieTestWorld w;
    w.loadTestScene([](json&) {});
    game::AIZombieStateMachine* z = w.zombie();
    ASSERT_NE(z, nullptr);
    game::GameSceneManager* registry = game::GameSceneManager::instance();
    ASSERT_NE(registry, nullptr);
    // Lookups go by instance id. The main collider, the sensor trigger and each body part's rigid
    // body have different ids that all lead to the same machine.
    EXPECT_EQ(registry->GetAIStateMachine(z->mainCollider()->instanceId()), z);
    EXPECT_EQ(registry->GetAIStateMachine(z->sensorTrigger()->instanceId()), z);
    ASSERT_EQ(z->bodyParts().size(), 11u);
    for (const auto& part : z->bodyParts()) {
        EXPECT_EQ(registry->GetAIStateMachine(part->instanceId()), z) << part->gameObject().name();
        // A body part is known by its rigid body, not by its collider.
        EXPECT_EQ(registry->GetAIStateMachine(part->getComponent<zz::Collider>()->instanceId()), nullptr);
    }
}

TEST(AIStateMachineRegistration, WithoutARegistryNothingIsRegisteredButTheBodyPartsAreCollected) {
    ZombieTestWorld w;
    // Collecting the body parts must not depend on registering them, so all 11 are expected even
    // though there is no registry to enter them in.
    w.loadObjects(json::array({{{"prefab", "prefabs/zombie.json"}}}), /*registry=*/false);
    EXPECT_EQ(game::GameSceneManager::instance(), nullptr);
    ASSERT_NE(w.zombie(), nullptr);
    EXPECT_EQ(w.zombie()->bodyParts().size(), 11u);
}

TEST(AIStateMachineStates, TheFirstStateOfATypeWinsAndTheInitialStateIsEntered) {
    ZombieTestWorld w;
    // Two Idle states and one Patrol state. No initial type is given, so the machine starts with
    // its default, which the checks show to be Idle.
    w.loadObjects(json::array({machine({baseState(1), baseState(1), baseState(3)})}));
    zz::GameObject* m = w.find("M");
    auto states = statesOf(m);
    auto* sm = m->getComponent<game::AIStateMachine>();
    EXPECT_EQ(sm->state(AIStateType::Idle), states[0]);
    EXPECT_EQ(sm->currentState(), states[0]);
    EXPECT_EQ(states[0]->enters, 1);
    EXPECT_EQ(states[1]->enters, 0);
    EXPECT_EQ(states[1]->stateMachine(), nullptr);  // the second Idle is never bound
    EXPECT_EQ(sm->state(AIStateType::Patrol), states[2]);
}

TEST(AIStateMachineStates, WithoutAStateOfTheInitialTypeTheMachineStaysInert) {
    ZombieTestWorld w;
    // The initial type is 6, Pursuit, but the only state is a Patrol one. Its next value of 2 must
    // have no effect, because a state that was never entered is not asked for a successor.
    w.loadObjects(json::array({machine({baseState(3, 2)}, {{"_currentStateType", 6}})}));
    auto* sm = w.component<game::AIStateMachine>("M");
    w.frames(3);
    EXPECT_EQ(sm->currentState(), nullptr);
    // The configured type stays recorded although no state stands behind it, so currentStateType()
    // alone does not tell whether a state is running.
    EXPECT_EQ(sm->currentStateType(), AIStateType::Pursuit);
    EXPECT_EQ(statesOf(w.find("M"))[0]->enters, 0);
}

TEST(AIStateMachineStates, AReturnedTypeWithoutAStateEntersIdleAndRecordsTheReturnedType) {
    ZombieTestWorld w;
    // Idle returns 3, Patrol, for which there is no state. The fallback leaves Idle and enters it
    // again, so after one frame it has two enters, the first at start, and one exit.
    w.loadObjects(json::array({machine({baseState(1, 3), baseState(2)})}));
    auto* sm = w.component<game::AIStateMachine>("M");
    TestBaseState* idle = statesOf(w.find("M"))[0];
    w.frame();
    EXPECT_EQ(sm->currentState(), idle);
    EXPECT_EQ(sm->currentStateType(), AIStateType::Patrol);  // recorded, though Idle is active
    EXPECT_EQ(idle->enters, 2);
    EXPECT_EQ(idle->exits, 1);
    w.frame();  // Idle keeps returning Patrol, which is the recorded type: no switch
    EXPECT_EQ(idle->enters, 2);
    // The comparison is with the recorded type and not with the active state. That is why Idle
    // returning its own type still counts as a switch here and brings the third enter.
    idle->next = 1;  // now returns Idle, which differs from the recorded Patrol: Idle again
    w.frame();
    EXPECT_EQ(idle->enters, 3);
    EXPECT_EQ(sm->currentStateType(), AIStateType::Idle);
    ASSERT_GE(sm->stateSwitches().size(), 3u);
    // The initial entry, the fallback and the return to Idle each leave a record, and the fallback
    // is the middle one. Its to field holds the type that was asked for, active the state that
    // really runs.
    const game::AIStateSwitch& fallback = sm->stateSwitches()[1];
    EXPECT_EQ(fallback.from, AIStateType::Idle);
    EXPECT_EQ(fallback.to, AIStateType::Patrol);
    EXPECT_EQ(fallback.active, AIStateType::Idle);
    EXPECT_NE(fallback.reason.find("Idle returned Patrol"), std::string::npos) << fallback.reason;
}

TEST(AIStateMachineStates, WithoutIdleEitherTheCurrentStateStaysAndOnlyTheTypeChanges) {
    ZombieTestWorld w;
    // Alerted returns 6, Pursuit, and there is neither a Pursuit state nor an Idle one to fall
    // back on. The machine keeps the state without calling its exit or enter, and only the
    // recorded type moves on to Pursuit.
    w.loadObjects(json::array({machine({baseState(2, 6)}, {{"_currentStateType", 2}})}));
    auto* sm = w.component<game::AIStateMachine>("M");
    TestBaseState* alerted = statesOf(w.find("M"))[0];
    w.frames(2);
    EXPECT_EQ(sm->currentState(), alerted);
    EXPECT_EQ(sm->currentStateType(), AIStateType::Pursuit);
    EXPECT_EQ(alerted->enters, 1);
    EXPECT_EQ(alerted->exits, 0);
}

TEST(AIStateMachineStates, SwitchesAreTracedToTheLogOnlyWhenAsked) {
    ZombieTestWorld w;
    w.loadObjects(json::array({machine({baseState(1, 2), baseState(2)})}));
    w.frame();
    // The frame above already switched from Idle to Alerted with tracing off, so a line beginning
    // with "AI " would mean that the switch was logged unasked.
    auto lines = zz::Log::lines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("AI ", 0) == 0; }));
    game::AIStateMachine::setTraceStateSwitches(true);
    // Sends Alerted back to Idle in the next frame, this time with tracing on.
    statesOf(w.find("M"))[1]->next = 1;
    w.frame();
    // The trace flag is static, so it is turned off before the check; otherwise it would stay on
    // for the tests that follow.
    game::AIStateMachine::setTraceStateSwitches(false);
    EXPECT_EQ(zz::Log::lines().back(), "AI M: Alerted -> Idle (Alerted returned Idle)");
}

TEST(AIStateMachineThreats, ThreatsAreClearedEveryStepAndTheTargetDistanceIsRefreshed) {
    ZombieTestWorld w;
    w.loadObjects(json::array({machine({baseState(1)})}));
    auto* sm = w.component<game::AIStateMachine>("M");
    // Before any step the records hold zeros.
    EXPECT_EQ(sm->VisualThreat.distance(), 0.0f);
    // Threats last for one step and have to be reported anew each time, while a target stays until
    // it is replaced or cleared.
    sm->VisualThreat.Set(AITargetType::Visual_Player, nullptr, {1, 0, 0}, 1.0f);
    sm->AudioThreat.Set(AITargetType::Audio, nullptr, {1, 0, 0}, 1.0f);
    sm->SetTarget(AITargetType::Audio, nullptr, {3, 0, 4}, 0.0f);
    w.frame();
    EXPECT_EQ(sm->VisualThreat.type(), AITargetType::None);
    EXPECT_EQ(sm->AudioThreat.type(), AITargetType::None);
    // A cleared threat is infinitely far away, so any real distance compared with it is nearer.
    // This differs from the zero held before the first step.
    EXPECT_EQ(sm->VisualThreat.distance(), zz::math::kInfinity);
    // The target was set with distance 0. The step measures it again from the machine at the
    // origin to (3, 0, 4): the root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(sm->target().distance(), 5.0f);
    EXPECT_FALSE(sm->isTargetReached());
    EXPECT_EQ(sm->targetColliderID(), -1);
}

TEST(AIStateMachineWaypoints, SelectionFollowsTheListOrRandomDrawsAndSkipsEmptySlots) {
    struct Case {
        const char* name;
        int count;
        bool random;
        int start;
        bool emptySlot;
    };
    // A start of -1 means that no waypoint has been chosen yet; 3 is the last index of a list of
    // four. The branches below pick their checks by start, emptySlot and random, in that order.
    for (const Case& c : {Case{"fresh sequential", 4, false, -1, false}, Case{"wraps from the last", 4, false, 3, false},
                          Case{"random single", 1, true, 0, false}, Case{"random three", 3, true, 0, false},
                          Case{"empty slot", 3, false, 0, true}}) {
        SCOPED_TRACE(c.name);
        ZombieTestWorld w;
        // The trigger starts disabled, so finding it enabled later proves that setting the target
        // switched it on.
        json trigger = {{"name", "T"},
                        {"components", {{{"type", "SphereCollider"}, {"enabled", false}, {"fields", {{"isTrigger", true}}}}}}};
        w.loadObjects(json::array({waypointNetwork(c.count, c.emptySlot), trigger,
                                   machine({baseState(1)}, {{"_waypointNetwork", "Net"},
                                                            {"_randomPatrol", c.random},
                                                            {"_currentWaypoint", c.start},
                                                            {"_targetTrigger", "T"},
                                                            {"_stoppingDistance", 2.5}})}));
        auto* sm = w.component<game::AIStateMachine>("M");
        auto* t = w.component<zz::SphereCollider>("T");
        if (c.start == -1) {
            // Passing false asks for the current waypoint without advancing, but with the index at
            // -1 the first one has to be chosen. That is W0 at x = 2, two units from the machine,
            // and the trigger takes the stopping distance 2.5 as its radius.
            zz::Vector3 p = sm->GetWaypointPosition(false);
            EXPECT_EQ(sm->currentWaypoint(), 0);
            EXPECT_EQ(p, zz::Vector3(2, 0, 0));
            EXPECT_EQ(sm->targetType(), AITargetType::Waypoint);
            EXPECT_FLOAT_EQ(sm->target().distance(), 2.0f);
            EXPECT_EQ(sm->targetColliderID(), -1);
            EXPECT_TRUE(t->enabled());
            EXPECT_EQ(t->radius(), 2.5f);
            EXPECT_EQ(t->transform().position(), p);
        } else if (c.emptySlot) {
            // The index does move on to the empty slot, but there is no position to give: the
            // result is the zero vector, no target is set and the trigger stays off. Callers
            // cannot tell this vector from a waypoint at the origin.
            zz::Vector3 p = sm->GetWaypointPosition(true);  // 0 -> 1, the empty slot
            EXPECT_EQ(sm->currentWaypoint(), 1);
            EXPECT_EQ(p, zz::Vector3(0.0f));
            EXPECT_EQ(sm->targetType(), AITargetType::None);
            EXPECT_FALSE(t->enabled());
        } else if (!c.random) {
            // Advancing from index 3 of four wraps round to 0.
            sm->GetWaypointPosition(true);
            EXPECT_EQ(sm->currentWaypoint(), 0);
        } else {
            // With three waypoints a draw must never repeat the current one; if repeats were
            // possible, 200 draws would almost surely show one. With a single waypoint there is no
            // other choice, so index 0 has to come back.
            for (int i = 0; i < 200; ++i) {
                int before = sm->currentWaypoint();
                sm->NextWaypoint();
                if (c.count == 1) ASSERT_EQ(sm->currentWaypoint(), 0);
                else ASSERT_NE(sm->currentWaypoint(), before);
                ASSERT_GE(sm->currentWaypoint(), 0);
                ASSERT_LT(sm->currentWaypoint(), c.count);
            }
        }
    }
}

TEST(AIStateMachineWaypoints, NoNetworkGivesTheZeroVectorAndNoTarget) {
    ZombieTestWorld w;
    w.loadObjects(json::array({machine({baseState(1)})}));
    auto* sm = w.component<game::AIStateMachine>("M");
    EXPECT_EQ(sm->GetWaypointPosition(true), zz::Vector3(0.0f));
    EXPECT_EQ(sm->targetType(), AITargetType::None);
    // Without a network there is nothing to advance through, so the index keeps its starting value
    // of -1.
    sm->NextWaypoint();
    EXPECT_EQ(sm->currentWaypoint(), -1);
}

TEST(AIStateFindSignedAngle, SignComesFromTheVerticalComponentOfTheCrossProduct) {
    struct Case {
        zz::Vector3 from, to;
        float expected;
    };
    // The vertical part of from x to is from.z * to.x - from.x * to.z. For (0,0,1) to (1,0,0) it
    // is 1, giving +90; for (1,0,1) to (0,0,1) it is -1, giving -45. Where it is 0, as for
    // opposite vectors or a turn straight up, the angle stays positive. The inputs need not have
    // unit length.
    for (const Case& c : {Case{{0, 0, 1}, {0, 0, 1}, 0.0f}, Case{{1, 0, 0}, {-1, 0, 0}, 180.0f},
                          Case{{0, 0, 1}, {1, 0, 0}, 90.0f}, Case{{0, 0, 1}, {-1, 0, 0}, -90.0f},
                          Case{{0, 0, 1}, {0, 1, 0}, 90.0f}, Case{{1, 0, 1}, {0, 0, 1}, -45.0f}}) {
        EXPECT_NEAR(game::AIState::FindSignedAngle(c.from, c.to), c.expected, 1e-3f)
            << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
    }
}

TEST(AIStateMachineRootMotion, RequestsAreCountedAndLogged) {
    ZombieTestWorld w;
    w.loadObjects(json::array({machine({baseState(1)})}));
    auto* sm = w.component<game::AIStateMachine>("M");
    // Cleared so that the two requests below are the only lines and can be checked by count and
    // index.
    zz::Log::clear();
    // The two arguments are added to separate counters for position and rotation. A flag is on
    // while its count is above zero, so each +1 needs a matching -1 from whoever asked: here 1 and
    // then 0.
    sm->AddRootMotionRequest(1, 1);
    EXPECT_TRUE(sm->useRootPosition());
    EXPECT_TRUE(sm->useRootRotation());
    sm->AddRootMotionRequest(-1, -1);
    EXPECT_FALSE(sm->useRootPosition());
    EXPECT_FALSE(sm->useRootRotation());
    ASSERT_EQ(zz::Log::lines().size(), 2u);
    EXPECT_EQ(zz::Log::lines()[0], "Adding Root Motion Request 1   and    1");
    // The uneven spacing belongs to the exact text that is compared.
    EXPECT_EQ(zz::Log::lines()[1], "Adding Root Motion Request -1   and    -1");
}

TEST(AISensorEvents, AColliderStayingInsideGivesOneEnterAStayPerStepAndOneExit) {
    ZombieTestWorld w;
    json sensor = {{"name", "Sensor"},
                   {"components",
                    {{{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 3}}}}, {{"type", "AISensor"}}}}};
    json m = machine({baseState(1)}, {{"_sensorTrigger", "M/Sensor"}});
    m["children"] = json::array({sensor});
    // The box starts ten units away, well outside the sensor's radius of 3. Being kinematic, it
    // stays where the test puts it and does not fall.
    json box = {{"name", "Box"},
                {"position", {10, 0, 0}},
                {"components", {{{"type", "BoxCollider"}}, {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}}}};
    w.loadObjects(json::array({m, box}));
    TestBaseState* s = statesOf(w.find("M"))[0];
    w.frame();
    EXPECT_TRUE(s->events.empty());
    w.find("Box")->transform().setPosition({1, 0, 0});
    // Five steps inside give one Enter and four Stays, as the step that enters does not also
    // report a stay. Of the three steps outside, only one reports, with the Exit.
    w.frames(5);
    w.find("Box")->transform().setPosition({10, 0, 0});
    w.frames(3);
    using E = game::AITriggerEventType;
    std::vector<E> expected{E::Enter, E::Stay, E::Stay, E::Stay, E::Stay, E::Exit};
    EXPECT_EQ(s->events, expected);
}

TEST(AIStateMachineTargetTrigger, EachRetargetGivesTheTriggerItsRadiusEvenWhenOnlyTheRadiusChanges) {
    ZombieTestWorld w;
    w.loadTestScene([](json& objects) { findEntry(objects, "Zombie")->at("components").push_back(state(1)); });
    game::AIZombieStateMachine* z = w.zombie();
    w.frame();
    // One unit up and 2.5 forward is about 2.69 from the zombie's origin. A sphere of radius 3
    // therefore takes in that origin, while one of 0.5 ends well in front of the zombie.
    const zz::Vector3 p = z->transform().position() + zz::Vector3(0, 1.0f, 2.5f);
    struct Step {
        float radius;
        bool reached;
    };
    // The same place each time, as a chasing zombie retargets every frame: the sphere must
    // still grow and shrink in the physics world.
    for (const Step& step : {Step{3.0f, true}, Step{3.0f, true}, Step{0.5f, false}, Step{3.0f, true}}) {
        // The explicit radius replaces the stopping distance for this target. The second step
        // repeats 3.0 on purpose: setting the same target again must not lose the contact.
        z->SetTarget(AITargetType::Audio, nullptr, p, 2.5f, step.radius);
        // Gives the physics world time to see the new sphere and report the contact before the
        // result is read.
        w.frames(2);
        EXPECT_FLOAT_EQ(z->targetTrigger()->radius(), step.radius);
        EXPECT_EQ(z->isTargetReached(), step.reached) << "radius " << step.radius;
    }
}

TEST(AIStateMachineTargetTrigger, TheZombieColliderTouchingTheTriggerReachesTheTarget) {
    ZombieTestWorld w;
    w.loadTestScene([](json& objects) { findEntry(objects, "Zombie")->at("components").push_back(state(1)); });
    game::AIZombieStateMachine* z = w.zombie();
    auto* idle = w.find("Zombie")->getComponent<TestZombieState>();
    w.frame();
    // No radius is passed here, so the trigger uses the machine's own stopping distance. The point
    // lies half a unit up and ahead, close enough for the sphere to touch the zombie's collider.
    z->SetTarget(AITargetType::Audio, nullptr, z->transform().position() + zz::Vector3(0, 0.5f, 0.5f), 0.0f);
    w.frames(3);
    EXPECT_TRUE(z->isTargetReached());
    // The state is told once, when the contact begins, and not again in each of the three frames.
    EXPECT_EQ(idle->destinations, std::vector<bool>{true});
    z->ClearTarget();  // switching the trigger off ends the contact
    w.frames(2);
    EXPECT_FALSE(z->isTargetReached());
    // The lost contact is reported once as well, which adds a single false after the true.
    EXPECT_EQ(idle->destinations, (std::vector<bool>{true, false}));
}
