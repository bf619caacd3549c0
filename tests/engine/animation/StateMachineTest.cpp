// Transitions, triggers, cross-fades and state behaviours, run by a real animator in a world.
#include "AnimationTestRig.h"
#include <gtest/gtest.h>
#include <functional>

using namespace animtest;
using zz::Animator;

namespace {

// Two states A (a one-second loop) and B, one transition from A to B under `condition`.
std::string twoStates(const std::string& parameter, const std::string& condition) {
    // Both arguments are JSON text pasted between array brackets, so an empty `condition` leaves
    // the transition with none. The transition gives no duration, and the tests expect B to be the
    // current state on the very frame the condition holds.
    return R"({"parameters": [)" + parameter + R"(],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "A", "clip": "animation/test/walk.clip.json",
         "transitions": [{"to": "B", "conditions": [)" + condition + R"(]}]},
        {"name": "B", "clip": "animation/test/attack.clip.json"}]}]})";
}

// One row of the condition table: a parameter declaration and a condition as JSON, a write made
// between two frames, and whether that write must lead to B.
struct ConditionCase {
    // Doubles as the googletest case name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    const char* parameter;
    const char* condition;
    std::function<void(Animator&)> set;
    bool transitions;
};

class ConditionKinds : public ::testing::TestWithParam<ConditionCase> {};

// The first frame enters A, the write happens, and the second frame has to react to it. Both
// outcomes are checked with the same comparison, so a row expecting no transition fails if B is
// entered anyway.
TEST_P(ConditionKinds, TransitionFollowsTheParameter) {
    const ConditionCase& c = GetParam();
    Rig rig(controllerFrom(twoStates(c.parameter, c.condition)));
    rig.frames(1, 0.125f);
    // Fatal on purpose: a condition that already held by default would make the rest of the case
    // meaningless.
    ASSERT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("A"));
    c.set(*rig.animator);
    rig.frames(1, 0.125f);
    EXPECT_EQ(rig.animator->getCurrentAnimatorStateInfo(0).isName("B"), c.transitions);
}

// The cases address the parameter sometimes by this hash and sometimes by the name "P", so both
// forms of the setters are exercised. It lives at namespace scope so the lambdas can use it
// without a capture.
const auto id = Animator::stringToHash("P");

// Each row starts from a default that does not meet its condition, so a transition can only come
// from the write. Comparisons are strict: 0.5 is not greater than 0.5. Setting a float on an int
// parameter must leave it at 0, which is not greater than 0. The trigger rows give no mode.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ConditionKinds,
    ::testing::Values(
        ConditionCase{"FloatAbove", R"({"name": "P", "type": "float"})",
                      R"({"parameter": "P", "mode": "greater", "threshold": 0.5})",
                      [](Animator& a) { a.setFloat(id, 0.6f); }, true},
        ConditionCase{"FloatAtThresholdIsNotAbove", R"({"name": "P", "type": "float"})",
                      R"({"parameter": "P", "mode": "greater", "threshold": 0.5})",
                      [](Animator& a) { a.setFloat("P", 0.5f); }, false},
        ConditionCase{"FloatBelow", R"({"name": "P", "type": "float", "default": 1})",
                      R"({"parameter": "P", "mode": "less", "threshold": 0.5})",
                      [](Animator& a) { a.setFloat(id, 0.4f); }, true},
        ConditionCase{"IntEquals", R"({"name": "P", "type": "int"})",
                      R"({"parameter": "P", "mode": "equals", "threshold": 3})",
                      [](Animator& a) { a.setInteger(id, 3); }, true},
        ConditionCase{"IntNotEqualOnlyWhenDifferent", R"({"name": "P", "type": "int", "default": 2})",
                      R"({"parameter": "P", "mode": "notEqual", "threshold": 2})",
                      [](Animator& a) { a.setInteger(id, 2); }, false},
        ConditionCase{"IntGreater", R"({"name": "P", "type": "int"})",
                      R"({"parameter": "P", "mode": "greater", "threshold": 2})",
                      [](Animator& a) { a.setInteger("P", 3); }, true},
        ConditionCase{"IntLess", R"({"name": "P", "type": "int", "default": 5})",
                      R"({"parameter": "P", "mode": "less", "threshold": 2})",
                      [](Animator& a) { a.setInteger(id, 1); }, true},
        ConditionCase{"FloatSetterDoesNotWriteAnInt", R"({"name": "P", "type": "int"})",
                      R"({"parameter": "P", "mode": "greater", "threshold": 0})",
                      [](Animator& a) { a.setFloat(id, 5.0f); }, false},
        ConditionCase{"BoolTrue", R"({"name": "P", "type": "bool"})", R"({"parameter": "P", "mode": "if"})",
                      [](Animator& a) { a.setBool(id, true); }, true},
        ConditionCase{"BoolFalse", R"({"name": "P", "type": "bool", "default": true})",
                      R"({"parameter": "P", "mode": "ifNot"})", [](Animator& a) { a.setBool(id, false); }, true},
        ConditionCase{"BoolUnchanged", R"({"name": "P", "type": "bool"})", R"({"parameter": "P", "mode": "if"})",
                      [](Animator&) {}, false},
        ConditionCase{"Trigger", R"({"name": "P", "type": "trigger"})", R"({"parameter": "P"})",
                      [](Animator& a) { a.setTrigger(id); }, true},
        ConditionCase{"TriggerReset", R"({"name": "P", "type": "trigger"})", R"({"parameter": "P"})",
                      [](Animator& a) {
                          // Set by hash and reset by name, both before the next frame, so the
                          // layer must never see the trigger.
                          a.setTrigger(id);
                          a.resetTrigger("P");
                      },
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the exact frame of an exit with no condition. The step of 0.125 is exact in binary, so the
// sums carry no rounding error and the exit time is met exactly.
TEST(ExitTime, OnceStateLeavesWhenItsNormalisedTimeReachesTheExitTime) {
    Rig rig(controllerFrom(R"({"layers": [{"name": "Base Layer", "states": [
        {"name": "A", "clip": "animation/test/attack.clip.json", "transitions": [{"to": "B", "exitTime": 0.75}]},
        {"name": "B", "clip": "animation/test/walk.clip.json"}]}]})"));
    // The entry pass starts A at 0; each later pass adds 0.125 of its one second.
    rig.frames(6, 0.125f);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("A"));
    // Six frames are one entry pass and five steps, 5 * 0.125 = 0.625, still short of 0.75; the
    // seventh frame lands on 0.75 and leaves.
    EXPECT_FLOAT_EQ(rig.animator->getCurrentAnimatorStateInfo(0).normalizedTime, 0.625f);
    rig.frames(1, 0.125f);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("B"));
}

// For a looping state the exit time marks a point in every loop, not a threshold to have passed:
// at 1.25 the state is well beyond 0.5, yet it must wait until 1.5. A plain "time >= 0.5" test
// would leave as soon as Go is set.
TEST(ExitTime, LoopingStateWithConditionWaitsForTheExitPointOfTheLoop) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "A", "clip": "animation/test/walk.clip.json",
         "transitions": [{"to": "B", "exitTime": 0.5, "conditions": [{"parameter": "Go"}]}]},
        {"name": "B", "clip": "animation/test/attack.clip.json"}]}]})"));
    rig.frames(11, 0.125f);  // A at 1.25: in its second loop, before the exit point
    // The exit point at 0.5 has already gone by with Go false, so this write comes too late for
    // the first loop.
    rig.animator->setBool("Go", true);
    rig.frames(1, 0.125f);  // 1.375
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("A"));
    rig.frames(1, 0.125f);  // 1.5
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("B"));
}

// Follows a trigger through one round trip: Idle to Hit by the trigger, then back to Idle by exit
// time alone.
TEST(Trigger, IsConsumedByTheTransitionItFiresAndFiresItOnce) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Hit", "type": "trigger"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "Idle", "clip": "animation/test/walk.clip.json",
         "transitions": [{"to": "Hit", "conditions": [{"parameter": "Hit"}]}]},
        {"name": "Hit", "clip": "animation/test/hit.clip.json", "transitions": [{"to": "Idle", "exitTime": 1}]}]}]})"));
    rig.frames(1, 0.125f);
    rig.animator->setTrigger("Hit");
    rig.frames(1, 0.125f);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("Hit"));
    // getBool also reads triggers; false here means the transition cleared it in the same pass
    // that took it.
    EXPECT_FALSE(rig.animator->getBool("Hit"));
    rig.frames(4, 0.125f);  // the half-second hit clip ends
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("Idle"));
    // A full further second in Idle, whose transition tests this trigger: if it were still set,
    // the layer would go back to Hit.
    rig.frames(8, 0.125f);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("Idle"));
}

// The counterpart of the test above: a trigger is cleared by the transition that uses it, not by
// the end of a frame.
TEST(Trigger, FiredWhereNoTransitionTestsItStaysSetUntilOneDoes) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Hit", "type": "trigger"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "Idle", "clip": "animation/test/walk.clip.json",
         "transitions": [{"to": "Hit", "conditions": [{"parameter": "Hit"}]}]},
        {"name": "Hit", "clip": "animation/test/hit.clip.json", "transitions": [{"to": "Idle", "exitTime": 1}]}]}]})"));
    rig.frames(1, 0.125f);
    rig.animator->setTrigger("Hit");
    // The first of these frames enters Hit at 0, the second brings it to 0.125 s.
    rig.frames(2, 0.125f);
    rig.animator->setTrigger("Hit");  // Hit has no transition on it: kept
    // These steps reach 0.25, 0.375 and 0.5 s, so the clip ends and Idle is entered in the third.
    // The trigger is still set after that pass, because the change to Idle did not test it.
    rig.frames(3, 0.125f);
    EXPECT_TRUE(rig.animator->getBool("Hit"));
    rig.frames(1, 0.125f);  // back to Idle, which takes it at once
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("Hit"));
    EXPECT_FALSE(rig.animator->getBool("Hit"));
}

// Shared by the behaviour tests. A fades to B over 0.25, two frames at the step they use, while
// the any-state transition to C has no duration and cuts at once. Each state logs under its own
// label, so the log shows the order of enter, update and exit across states.
const char* kCrossFade = R"({"parameters": [{"name": "Go", "type": "bool"}, {"name": "Hit", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "states": [
    {"name": "A", "clip": "animation/test/walk.clip.json",
     "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "A"}}],
     "transitions": [{"to": "B", "duration": 0.25, "conditions": [{"parameter": "Go"}]}]},
    {"name": "B", "clip": "animation/test/run.clip.json",
     "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "B"}}]},
    {"name": "C", "clip": "animation/test/hit.clip.json",
     "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "C"}}]}],
   "anyState": [{"to": "C", "conditions": [{"parameter": "Hit"}]}]}]})";

class Behaviours : public ::testing::Test {
protected:
    // The log and the count are shared by the whole process and outlive a test, so both are reset
    // before each one; otherwise entries from an earlier test would show up in the comparisons.
    void SetUp() override {
        stateLog().clear();
        RecordingBehaviour::activeCount() = 0;
    }
};

// Checks the order of callbacks over a complete fade, from entering A to being in B alone.
TEST_F(Behaviours, BothStatesOfACrossFadeAreActiveAndTheLeftOneExitsWhenItEnds) {
    Rig rig(controllerFrom(kCrossFade));
    rig.frames(1, 0.125f);
    rig.animator->setBool("Go", true);
    // The first of these frames starts the fade, the second brings it to 0.125 of its 0.25, so
    // both states are still active.
    rig.frames(2, 0.125f);
    EXPECT_TRUE(rig.animator->isInTransition(0));
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("A"));  // the state being left
    EXPECT_TRUE(rig.animator->getNextAnimatorStateInfo(0).isName("B"));
    EXPECT_EQ(RecordingBehaviour::activeCount(), 2);
    rig.frames(1, 0.125f);
    EXPECT_FALSE(rig.animator->isInTransition(0));
    EXPECT_EQ(RecordingBehaviour::activeCount(), 1);
    // Frame by frame: A is entered and updated; B is entered and both are updated; both are
    // updated again; A exits and only B is updated. A gets no update on the frame its fade ends.
    const std::vector<std::string> expected = {"enter A",  "update A", "enter B",  "update A", "update B",
                                               "update A", "update B", "exit A",   "update B"};
    EXPECT_EQ(stateLog(), expected);
}

// An interruption must leave both halves of the fade, not only the current state; otherwise one of
// them would stay active for good and the count below would be 2.
TEST_F(Behaviours, AnAnyStateTransitionInterruptsACrossFade) {
    Rig rig(controllerFrom(kCrossFade));
    rig.frames(1, 0.125f);
    rig.animator->setBool("Go", true);
    rig.frames(1, 0.125f);
    // Drops the entries of the first two frames, so the list below covers only the interrupting
    // frame. Neither A nor B is updated in it.
    stateLog().clear();
    rig.animator->setTrigger("Hit");
    rig.frames(1, 0.125f);
    const std::vector<std::string> expected = {"exit A", "exit B", "enter C", "update C"};
    EXPECT_EQ(stateLog(), expected);
    EXPECT_EQ(RecordingBehaviour::activeCount(), 1);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("C"));
}

// The controller is shared between animators, so behaviours that keep state must be created per
// animator and not live in the controller.
TEST_F(Behaviours, EachAnimatorHasItsOwnInstancesWithTheirDesignerFields) {
    auto controller = controllerFrom(kCrossFade);
    Rig first(controller), second(controller);
    // Fatal, because the lines below index into the result. There is one instance for each of the
    // three states, in the order the controller lists them, so index 1 is B's.
    ASSERT_EQ(first.animator->getBehaviours<RecordingBehaviour>().size(), 3u);
    EXPECT_NE(first.animator->getBehaviours<RecordingBehaviour>()[0],
              second.animator->getBehaviours<RecordingBehaviour>()[0]);
    EXPECT_EQ(first.animator->getBehaviours<RecordingBehaviour>()[1]->label, "B");
}

// Copies an animated object while it plays and checks that the copy shares the controller but
// neither instances, parameters nor bones.
TEST_F(Behaviours, ACopyOfTheObjectGetsItsOwnInstancesAndPlaysOnItsOwn) {
    auto controller = controllerFrom(kCrossFade);
    zz::Assets::add<zz::AnimatorController>("test/crossfade.controller.json", controller);  // copies refer to it by name
    Rig rig(controller);
    rig.frames(1, 0.125f);
    rig.animator->setBool("Go", true);
    // Go is already set on the original but has not been acted on yet, so a copy that took over
    // the parameters would go to B as well.
    zz::GameObject* copy = rig.world.instantiate(*rig.object);
    // Both checks below are fatal: without an animator on the same controller, the comparisons
    // after them would have nothing to work on.
    auto* copied = copy->getComponent<Animator>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->runtimeAnimatorController(), controller);
    EXPECT_NE(copied->getBehaviours<RecordingBehaviour>()[0], rig.animator->getBehaviours<RecordingBehaviour>()[0]);
    // The copy is in the same world, so these frames run both animators. That is long enough for
    // the original to start its fade and finish it, as the fade needs three frames from start to
    // end.
    rig.frames(4, 0.125f);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("B"));
    EXPECT_TRUE(copied->getCurrentAnimatorStateInfo(0).isName("A"));  // parameters are not copied
    EXPECT_NE(copied->getBoneTransform(zz::HumanBodyBones::Head), rig.animator->getBoneTransform(zz::HumanBodyBones::Head));
}

// The any-state transition leads to the state already playing, so the same behaviour instance is
// both left and entered.
TEST_F(Behaviours, ReenteringTheSameStateLeavesItFirst) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Again", "type": "trigger"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "A", "clip": "animation/test/walk.clip.json",
         "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "A"}}]}],
       "anyState": [{"to": "A", "duration": 0.25, "canTransitionToSelf": true,
                     "conditions": [{"parameter": "Again"}]}]}]})"));
    rig.frames(1, 0.125f);
    rig.animator->setTrigger("Again");
    // The fade starts on the first frame and is over on the third, so the fourth is past it. An
    // enter without its matching exit would leave the count at 2.
    rig.frames(4, 0.125f);
    EXPECT_EQ(RecordingBehaviour::activeCount(), 1);
}

// Disabling leaves the active states and keeps the parameters; enabling restarts at the entry
// state with the same behaviour instances and still takes a trigger fired in the same frame.
TEST_F(Behaviours, DisablingAndReenablingTheAnimator) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Up", "type": "trigger"}, {"name": "Speed", "type": "float"},
                                              {"name": "Go", "type": "bool"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "Idle", "clip": "animation/test/idle.clip.json",
         "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "Idle"}}],
         "transitions": [{"to": "Walk", "duration": 0.25, "conditions": [{"parameter": "Go"}]},
                         {"to": "GetUp", "conditions": [{"parameter": "Up"}]}]},
        {"name": "Walk", "clip": "animation/test/walk.clip.json",
         "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "Walk"}}]},
        {"name": "GetUp", "clip": "animation/test/hit.clip.json",
         "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "GetUp"}}]}]}]})"));
    rig.frames(1, 0.125f);
    rig.animator->setFloat("Speed", 2.5f);
    rig.animator->setBool("Go", true);
    rig.frames(2, 0.125f);  // mid cross-fade: Idle and Walk both active
    // `auto` makes a copy, so the comparison at the end is against the instances as they were
    // before the animator was switched off.
    const auto instances = rig.animator->behaviours();
    const zz::Quaternion frozen = rig.bone("Spine")->localRotation();

    // Takes effect at once: both active states have exited before another frame runs, which brings
    // the count from 2 to 0.
    rig.animator->setEnabled(false);
    EXPECT_EQ(RecordingBehaviour::activeCount(), 0);
    EXPECT_FLOAT_EQ(rig.animator->getFloat("Speed"), 2.5f);
    // The world keeps running, but the switched-off animator must write no pose, so the spine
    // stays exactly as the unfinished fade left it.
    rig.frames(3, 0.125f);
    EXPECT_EQ(rig.bone("Spine")->localRotation(), frozen);

    stateLog().clear();
    // Parameters survive being switched off, so Go would still be true, and Idle lists its
    // transition to Walk before the one to GetUp. Clearing it leaves the trigger as the only way
    // out.
    rig.animator->setBool("Go", false);
    rig.animator->setEnabled(true);
    // Fired after enabling and before any frame has run, so a restart that cleared triggers in its
    // first pass would lose it.
    rig.animator->setTrigger("Up");
    rig.frames(1, 0.125f);
    // One pass enters Idle and leaves it straight away, so Idle gets no update.
    const std::vector<std::string> expected = {"enter Idle", "exit Idle", "enter GetUp", "update GetUp"};
    EXPECT_EQ(stateLog(), expected);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("GetUp"));
    EXPECT_EQ(rig.animator->behaviours(), instances);
    EXPECT_FLOAT_EQ(rig.animator->getFloat("Speed"), 2.5f);
}

// The animator is switched off from inside one of its own callbacks, in the middle of a pass. The
// pass must stop there and still exit each active state exactly once.
TEST_F(Behaviours, AStateBehaviourMaySwitchTheAnimatorOff) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "A", "clip": "animation/test/walk.clip.json",
         "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "A"}}],
         "transitions": [{"to": "B", "duration": 0.25, "conditions": [{"parameter": "Go"}]}]},
        {"name": "B", "clip": "animation/test/run.clip.json",
         "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "B"}}, {"type": "SwitchOffBehaviour"}]}]}]})"));
    rig.frames(1, 0.125f);
    rig.animator->setBool("Go", true);
    rig.frames(1, 0.125f);
    // The count is back at 0 although a fade had just begun, so both A and B were left.
    EXPECT_FALSE(rig.animator->enabled());
    EXPECT_EQ(RecordingBehaviour::activeCount(), 0);
    // Takes the last three entries. With no update between "enter B" and the exits, the rest of
    // the pass was dropped once the animator went off.
    const std::vector<std::string> tail(stateLog().end() - 3, stateLog().end());
    const std::vector<std::string> expected = {"enter B", "exit A", "exit B"};
    EXPECT_EQ(tail, expected);
    // Further frames must add nothing to the log, since the animator is still off.
    rig.frames(2, 0.125f);
    EXPECT_EQ(stateLog().back(), "exit B");
}

}  // namespace

namespace {

// A layer that found no transition ready looks again at only those that wait for an exit time
// while its parameters stay as they were: a change of any parameter, a trigger, an exit time
// reached and a state left must all still be seen on their frame.
struct QuietCase {
    // Used as the googletest case name as well, so it must stay alphanumeric and unique.
    const char* name;
    std::function<void(Animator&, int)> beforeFrame;  // frame i, after several unchanged ones
    int frame;                                       // the frame the layer leaves A (-1: never)
    const char* state;                               // where it is after the run
};

class TransitionsAfterQuietFrames : public ::testing::TestWithParam<QuietCase> {};

// Runs 40 frames and notes the first one after which the layer is no longer in A. A transition
// taken too late fails just as one never taken, because the frame number itself is compared.
TEST_P(TransitionsAfterQuietFrames, AreTakenOnTheFrameTheyBecomeReady) {
    const QuietCase& c = GetParam();
    Rig rig(controllerFrom(R"({"parameters": [{"name": "P", "type": "float"}, {"name": "Q", "type": "bool"},
        {"name": "N", "type": "int"}, {"name": "T", "type": "trigger"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "A", "clip": "animation/test/walk.clip.json", "transitions": [
          {"to": "B", "conditions": [{"parameter": "P", "mode": "greater", "threshold": 0.5}]},
          {"to": "B", "conditions": [{"parameter": "N", "mode": "equals", "threshold": 2}]},
          {"to": "C", "exitTime": 1.5, "conditions": [{"parameter": "Q", "mode": "if"}]}]},
        {"name": "B", "clip": "animation/test/attack.clip.json"},
        {"name": "C", "clip": "animation/test/attack.clip.json"},
        {"name": "D", "clip": "animation/test/attack.clip.json"}],
        "anyState": [{"to": "D", "conditions": [{"parameter": "T", "mode": "if"}]}]}]})"));
    // Steps are a sixteenth of the clip, whatever its length, so frame i has A at i / 16 of a
    // loop. The exit time of 1.5 therefore falls on frame 24, and the run ends at 39 / 16, about
    // 2.44 loops.
    const float length = rig.animator->getCurrentAnimatorStateInfo(0).length;
    int left = -1;
    for (int i = 0; i < 40; ++i) {
        // The write comes before the frame runs, so a change made for frame i has to be acted on
        // in frame i and not in the next.
        c.beforeFrame(*rig.animator, i);
        rig.frames(1, length / 16.0f);
        // Only the first departure is recorded; `left` stays -1 if A is never left, which is what
        // the quiet cases expect.
        if (left < 0 && !rig.animator->getCurrentAnimatorStateInfo(0).isName("A")) left = i;
    }
    EXPECT_EQ(left, c.frame);
    // B, C and D have no transitions of their own, so the state at the end of the run is the one A
    // was left for, unless the trigger fires.
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName(c.state));
}

// The first two cases make sure nothing fires by itself, even when a setter is called each frame
// with a value below the threshold. The others each wake the layer in a different way: a float, an
// int, a trigger and an exit time.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransitionsAfterQuietFrames,
    ::testing::Values(
        QuietCase{"NothingChanges", [](Animator&, int) {}, -1, "A"},
        QuietCase{"TheSameValueSetAgainAndAgain", [](Animator& a, int) { a.setFloat("P", 0.25f); }, -1, "A"},
        QuietCase{"AFloatCrossesItsThreshold",
                  [](Animator& a, int i) { a.setFloat("P", i < 12 ? 0.25f : 0.75f); }, 12, "B"},
        QuietCase{"AnIntReachesItsValueInSteps",
                  [](Animator& a, int i) {
                      // Integer division writes 1 at frame 6 and 2 at frame 13. The first write
                      // changes the parameter without making a transition ready, so the layer must
                      // go quiet again and still notice the second.
                      if (i == 6 || i == 13) a.setInteger("N", i / 6);
                  },
                  13, "B"},
        QuietCase{"ATriggerFromAnyState", [](Animator& a, int i) { if (i == 20) a.setTrigger("T"); }, 20, "D"},
        // Q is set long before the exit time (frame 24, a sixteenth of the loop a frame) comes;
        // nothing changes in between.
        QuietCase{"AnExitTimeComesWhileNothingChanges", [](Animator& a, int i) { if (i == 2) a.setBool("Q", true); },
                  24, "C"}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

}  // namespace
