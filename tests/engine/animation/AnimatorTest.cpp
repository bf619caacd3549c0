// The animator in the frame: curves, events, root motion, look-at, layers, bones and pose timing.
#include "AnimationTestRig.h"
#include "engine/core/Fields.h"
#include "engine/core/MainView.h"
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <glm/gtx/norm.hpp>

using namespace animtest;
using zz::Animator;
using zz::Quaternion;
using zz::Vector3;

namespace {

// Absolute tolerance for values that come out of interpolation or accumulated time; tests that go
// through angles or blends pass a looser one of their own.
constexpr float kNear = 1e-4f;

// The pieces are pasted into the JSON as they are, so extra parameters have to start with a comma
// to continue the array after AttackDamage. The layer asks for the inverse kinematics pass because
// the look-at tests and the Twins below aim the head from that pass.
std::shared_ptr<zz::AnimatorController> oneState(const char* clip, const char* extraParameters = "") {
    return controllerFrom(std::string(R"({"parameters": [{"name": "AttackDamage", "type": "float"})") +
                          extraParameters + R"(],
      "layers": [{"name": "Base Layer", "ikPass": true, "states": [{"name": "Only", "clip": ")" + clip +
                          R"("}]}]})");
}

// Samples the flat parts of the curve, its corners and the middle of both ramps. Pass 10 is at
// 0.45 s, halfway up from 0.4 to 0.5, and pass 14 at 0.65 s, halfway down from 0.6 to 0.7, so both
// read 0.5.
TEST(ClipCurves, DriveTheirParameterWhileTheClipPlays) {
    Rig rig(oneState("animation/test/attack.clip.json"));
    // The attack's damage curve: 0 until 0.4, 1 from 0.5 to 0.6, 0 again from 0.7.
    struct Sample {
        int pass;  // pass k plays the clip at (k - 1) × 0.05 s
        float value;
    };
    const Sample samples[] = {{1, 0.0f}, {9, 0.0f}, {10, 0.5f}, {11, 1.0f}, {13, 1.0f}, {14, 0.5f}, {15, 0.0f}, {20, 0.0f}};
    int pass = 0;
    for (const Sample& s : samples) {
        // Runs the passes still missing since the previous sample, so the table must stay in
        // ascending order of pass.
        rig.frames(s.pass - pass, 0.05f);
        pass = s.pass;
        EXPECT_NEAR(rig.animator->getFloat("AttackDamage"), s.value, kNear) << "pass " << s.pass;
    }
}

// A curve-driven parameter belongs to the clips: with no clip driving it, a value set by hand
// lasts until the next pass and then falls back to the default, here 0.
TEST(ClipCurves, ParameterRestsAtItsDefaultWhenNoClipDrivesIt) {
    auto rigController = humanoidController();
    Rig rig(rigController);
    rig.frames(1, 0.125f);
    rig.animator->setFloat("AttackDamage", 0.95f);  // overwritten by the next pass
    rig.frames(1, 0.125f);
    EXPECT_FLOAT_EQ(rig.animator->getFloat("AttackDamage"), 0.0f);
    rig.animator->setInteger("Attack", 3);
    int strong = 0;
    // Sixteen passes of 0.0625 s cover one second. Which of them land on the curve's peak depends
    // on when the attack state is entered, so one value above 0.9 is enough.
    for (int i = 0; i < 16; ++i) {
        rig.frames(1, 0.0625f);
        if (rig.animator->getFloat("AttackDamage") > 0.9f) ++strong;
    }
    EXPECT_GT(strong, 0);
}

// The walk lasts one second, and the first pass enters the state without playing time, so n passes
// of 0.125 s put the clip at (n - 1) × 0.125. A pass that lands exactly on an event's time calls
// it, and the following pass must not call it again. The step is a power of two, which keeps these
// times exact in floating point.
TEST(ClipEvents, CallTheirOperationOnTheObjectAtTheirTime) {
    Rig rig(oneState("animation/test/walk.clip.json"));
    auto* recorder = rig.object->addComponent<EventRecorder>();
    rig.frames(2, 0.125f);  // the clip at 0.125
    EXPECT_TRUE(recorder->received.empty());
    rig.frames(1, 0.125f);  // crosses 0.25
    EXPECT_EQ(recorder->received, std::vector<std::string>{"FootStep 0"});
    rig.frames(8, 0.125f);  // through 1.25: the second step and the first of the next loop
    const std::vector<std::string> expected = {"FootStep 0", "FootStep 1", "FootStep 0"};
    EXPECT_EQ(recorder->received, expected);
}

// The walk moves 1.2 m/s, so a pass of 0.3 s yields 0.36 m. The clip time goes 0, 0.3, 0.6, 0.9,
// 1.2, and the last step wraps to 0.2. Subtracting the clip's positions at 0.9 and 0.2 alone would
// give 0.84 m backwards, so the loop's full distance has to be counted in.
TEST(RootMotion, IsHandedToTheObjectsMotionCallbackOncePerPass) {
    Rig rig(oneState("animation/test/walk.clip.json"));
    rig.object->transform().setRotation(zz::math::euler(0, 90, 0));  // facing +x
    rig.animator->setApplyRootMotion(true);
    auto* taker = rig.object->addComponent<MotionTaker>();
    rig.frames(5, 0.3f);  // the fifth pass crosses the loop's end
    // Stops the test here if the count is off, since the lines below index into the deliveries.
    ASSERT_EQ(taker->deliveries.size(), 5u);
    EXPECT_EQ(taker->deliveries[0].deltaPosition, Vector3(0.0f));  // the entry pass plays no time
    for (size_t i = 1; i < taker->deliveries.size(); ++i) {
        const auto& d = taker->deliveries[i];
        EXPECT_NEAR(d.deltaPosition.x, 0.36f, kNear) << i;  // 1.2 m/s along the object's forward
        EXPECT_NEAR(d.deltaPosition.z, 0.0f, kNear) << i;
        EXPECT_NEAR(d.velocity.x, 1.2f, kNear) << i;
    }
    // The callback decides: the animator itself moved nothing.
    EXPECT_NEAR(glm::length(rig.object->transform().position()), 0.0f, kNear);
}

// Three passes play 0.5 s, because the entry pass plays none, and the clip turns 45 degrees in
// that time. With no callback on the object the flag alone decides whether the turn reaches its
// transform.
TEST(RootMotion, WithoutACallbackIsAppliedOnlyWhenAsked) {
    for (bool apply : {false, true}) {
        Rig rig(oneState("animation/test/turn.clip.json"));
        rig.animator->setApplyRootMotion(apply);
        rig.frames(1, 0.25f);
        rig.frames(2, 0.25f);
        const float yaw = zz::math::eulerAngles(rig.object->transform().rotation()).y;
        EXPECT_NEAR(yaw, apply ? 45.0f : 0.0f, 1e-3f) << "apply " << apply;
    }
}

// A stopped clock still runs the pass and the callback, hence the third delivery. Velocity is
// distance over time, so a pass of zero length needs its own answer of zero instead of 0 / 0.
TEST(RootMotion, APassOfNoTimeMovesNothingAndReportsNoVelocity) {
    Rig rig(oneState("animation/test/walk.clip.json"));
    auto* taker = rig.object->addComponent<MotionTaker>();
    rig.frames(2, 0.25f);
    rig.world.clock().timeScale = 0.0f;
    rig.frames(1, 0.25f);
    ASSERT_EQ(taker->deliveries.size(), 3u);
    EXPECT_EQ(taker->deliveries.back().deltaPosition, Vector3(0.0f));
    EXPECT_EQ(taker->deliveries.back().velocity, Vector3(0.0f));
}

// The first pass after setBool starts the fade and the next two advance it by 0.125 s each, which
// gives 0.25 of 0.5 s and equal weights. The expected speed is 0.5 × 1.2 + 0.5 × 4 = 2.6 m/s.
TEST(RootMotion, CrossFadeBlendsTheMotionOfBothStates) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Run", "type": "bool"}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "Walk", "clip": "animation/test/walk.clip.json",
         "transitions": [{"to": "Run", "duration": 0.5, "conditions": [{"parameter": "Run"}]}]},
        {"name": "Run", "clip": "animation/test/run.clip.json"}]}]})"));
    auto* taker = rig.object->addComponent<MotionTaker>();
    rig.frames(2, 0.125f);
    rig.animator->setBool("Run", true);
    rig.frames(3, 0.125f);  // the fade at 0.25 of 0.5: half walk (1.2 m/s), half run (4 m/s)
    EXPECT_NEAR(taker->deliveries.back().velocity.z, 0.5f * 1.2f + 0.5f * 4.0f, 1e-3f);
}

// The model faces +z, so turning that axis by the head's world rotation gives its facing in the
// world, with the turns of the parent bones included.
Vector3 headFacing(Rig& rig) { return rig.bone("Head")->rotation() * Vector3(0, 0, 1); }

// The point starts 90 degrees to the side, and the weight is the share of that angle the head
// covers: 0.5 leaves 45 degrees, 1 leaves none.
TEST(LookAt, WeightTurnsTheHeadTowardsThePoint) {
    struct Case {
        float weight;
        float degreesLeft;  // between the head's facing and the point
    };
    for (Case c : {Case{0.0f, 90.0f}, Case{0.5f, 45.0f}, Case{1.0f, 0.0f}}) {
        Rig rig(oneState("animation/test/idle.clip.json"));
        auto* aimer = rig.object->addComponent<HeadAimer>();
        // One pass has to run first so that the head's position is read from the posed skeleton.
        rig.frames(1, 0.125f);
        const Vector3 head = rig.bone("Head")->position();
        aimer->target = head + Vector3(3, 0, 0);  // to the right, at head height
        aimer->weight = c.weight;
        // Each pass has to start again from the clip's pose. If it turned the head on from the
        // last result, a weight of 0.5 would leave 45, then 22.5, then 11.25 degrees.
        rig.frames(4, 0.125f);  // repeated passes must not add up
        // The direction is taken again from where the head is now, since the idle clip moves the
        // hips and the head with them.
        Vector3 toPoint = aimer->target - rig.bone("Head")->position();
        EXPECT_NEAR(zz::math::angle(headFacing(rig), toPoint), c.degreesLeft, 0.5f) << "weight " << c.weight;
        EXPECT_EQ(aimer->layers.back(), 0);
    }
}

// The clamp weight narrows the allowed turn from 180 degrees: (1 - 0.75) × 180 = 45, so the point
// at 90 degrees is not reached. The chest takes half of the limited turn, 22.5 degrees, and the
// head, carried by the chest, adds only the rest and ends at 45 in total.
TEST(LookAt, BodyWeightTurnsTheChestTooAndClampLimitsTheTurn) {
    Rig rig(oneState("animation/test/idle.clip.json"));
    auto* aimer = rig.object->addComponent<HeadAimer>();
    rig.frames(1, 0.125f);
    aimer->target = rig.bone("Head")->position() + Vector3(3, 0, 0);
    aimer->bodyWeight = 0.5f;
    aimer->clampWeight = 0.75f;  // at most 45 degrees
    rig.frames(2, 0.125f);
    Vector3 chestFacing = rig.bone("UpperChest")->rotation() * Vector3(0, 0, 1);
    EXPECT_NEAR(zz::math::angle(chestFacing, Vector3(0, 0, 1)), 22.5f, 0.5f);
    EXPECT_NEAR(zz::math::angle(headFacing(rig), Vector3(0, 0, 1)), 45.0f, 0.5f);
}

// A look-at request counts only when it is made from within the inverse kinematics callback. One
// set between frames must not carry over into the next pass, even on a layer that has the pass
// switched on.
TEST(LookAt, SettersOutsideTheInverseKinematicsPassDoNothing) {
    Rig rig(oneState("animation/test/idle.clip.json"));
    rig.frames(1, 0.125f);
    rig.animator->setLookAtPosition(Vector3(5, 1.6f, 0));
    rig.animator->setLookAtWeight(1.0f);
    rig.frames(1, 0.125f);
    EXPECT_NEAR(headFacing(rig).x, 0.0f, kNear);  // not turned towards the point
}

// An unknown layer name gives -1, and asking for the state of layer -1 returns an info with a zero
// hash, so a caller can hand the index on without checking it.
TEST(Layers, IndexByNameAndTheStateOfANamedLayer) {
    Rig rig(humanoidController());
    EXPECT_EQ(rig.animator->getLayerIndex("Base Layer"), 0);
    const int cinematic = rig.animator->getLayerIndex("Cinematic");
    EXPECT_EQ(cinematic, 1);
    EXPECT_EQ(rig.animator->getLayerIndex("Upper Body"), -1);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(-1).shortNameHash == 0);

    rig.frames(1, 0.125f);
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(cinematic).isName("Empty"));
    rig.animator->setBool("Feeding", true);
    // The first pass starts the blend and the second is still inside it. Code that waits for a
    // state by name therefore sees the new name only once the blend is over, as the check after
    // two more passes shows.
    rig.frames(2, 0.125f);  // blending into it: the layer still reports the state it leaves
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(cinematic).isName("Empty"));
    rig.frames(2, 0.125f);
    const zz::AnimatorStateInfo info = rig.animator->getCurrentAnimatorStateInfo(cinematic);
    const int32_t feedingId = Animator::stringToHash("Feeding State");
    EXPECT_EQ(info.shortNameHash, feedingId);
    // A state answers to its name qualified by the layer as well as to the bare name, while
    // shortNameHash is the hash of the bare name alone.
    EXPECT_TRUE(info.isName("Cinematic.Feeding State"));
    EXPECT_FLOAT_EQ(info.length, 1.5f);
    EXPECT_TRUE(rig.animator->hasState(cinematic, feedingId));
    // The blend in the second layer leaves the base layer in its own state.
    EXPECT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("Idle"));
}

// The feeding clip has no track for the hips, so the value written by the layer below has to show
// through. The chest is checked against a range because the clip has already moved on from its
// first key by the time it is read.
TEST(Layers, OverrideLayerPosesOnlyWhatItsClipsAnimate) {
    Rig rig(humanoidController());
    rig.frames(1, 0.125f);
    rig.animator->setBool("Feeding", true);
    rig.frames(4, 0.125f);
    // The feeding clip bends the chest forward by 40 degrees at its start; the base layer's idle
    // still moves the hips.
    const float chestPitch = zz::math::eulerAngles(rig.bone("Chest")->localRotation()).x;
    EXPECT_GT(chestPitch, 39.0f);
    EXPECT_LT(chestPitch, 51.0f);
    EXPECT_LT(rig.bone("Hips")->localPosition().y, 0.954f);
}

// Setting an unknown name, or a float through the integer setter, changes nothing and adds no
// parameter. The closing lines show that a parameter's name and its hash reach the same value.
TEST(Parameters, UnknownNamesAreIgnoredAndReadAsZero) {
    Rig rig(humanoidController());
    rig.animator->setFloat("No Such", 3.0f);
    rig.animator->setTrigger("No Such");
    rig.animator->setInteger("Speed", 4);  // the wrong kind
    EXPECT_EQ(rig.animator->getFloat("No Such"), 0.0f);
    EXPECT_EQ(rig.animator->getFloat("Speed"), 0.0f);
    EXPECT_FALSE(rig.animator->hasParameter(Animator::stringToHash("No Such")));
    rig.animator->setFloat("Speed", 2.0f);
    EXPECT_EQ(rig.animator->getFloat(Animator::stringToHash("Speed")), 2.0f);
}

// Two of the three passes play time: 2 × 0.125 s at double speed is 0.5 s, half of the one-second
// walk.
TEST(Playback, SpeedScalesTheWholeAnimator) {
    Rig rig(oneState("animation/test/walk.clip.json"));
    rig.animator->setSpeed(2.0f);
    rig.frames(3, 0.125f);
    EXPECT_FLOAT_EQ(rig.animator->getCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
}

// A role that no bone of the skeleton fills gives null, so callers have to check the result for
// optional bones such as the jaw.
TEST(Skeleton, HumanoidBonesAreFoundByRole) {
    Rig rig(oneState("animation/test/idle.clip.json"));
    EXPECT_TRUE(rig.animator->isHuman());
    EXPECT_EQ(rig.animator->getBoneTransform(zz::HumanBodyBones::Head), rig.bone("Head"));
    EXPECT_EQ(rig.animator->getBoneTransform(zz::HumanBodyBones::LeftFoot), rig.bone("LeftFoot"));
    EXPECT_EQ(rig.animator->getBoneTransform(zz::HumanBodyBones::Jaw), nullptr);
    EXPECT_EQ(zz::Skeleton::humanoid().bones.size(), 20u);
}

// The role comes from the avatar's humanoid entry and not from the bone's own name. The
// instantiated transforms are in the order of the bones array, so index 1 is the skull, and two
// mapped roles are enough for the animator to count as human.
TEST(Skeleton, AnAvatarMapsRolesToBonesOfOtherNames) {
    useTestContent();
    auto avatar = zz::parseSkeleton(R"({"bones": [
        {"name": "pelvis", "position": [0, 1, 0], "humanoid": "Hips"},
        {"name": "skull", "parent": "pelvis", "position": [0, 0.6, 0], "humanoid": "Head"}]})",
                                    "inline.skeleton.json");
    zz::World world;
    zz::GameObject* o = world.createGameObject("Thing");
    std::vector<zz::Transform*> bones = avatar->instantiate(o->transform());
    auto* animator = o->addComponent<Animator>();
    animator->setAvatar(avatar);
    EXPECT_EQ(animator->getBoneTransform(zz::HumanBodyBones::Head), bones[1]);
    EXPECT_TRUE(animator->isHuman());
}

// The animator poses after the per-frame callbacks and before the after-update ones: what an
// after-update callback writes into a bone is what the frame shows, until the next pass.
class SpineWriter : public zz::Behaviour {
    ZZ_COMPONENT(SpineWriter, zz::Behaviour)
    zz::Transform* spine = nullptr;
    // Both start as the identity, with w first, so a callback that never ran cannot be mistaken
    // for one that saw the written rotation.
    Quaternion seenInUpdate{1, 0, 0, 0}, seenInLateUpdate{1, 0, 0, 0};
    void update() override { seenInUpdate = spine->localRotation(); }
    void lateUpdate() override {
        seenInLateUpdate = spine->localRotation();
        spine->setLocalRotation(zz::math::euler(0, 0, 33));
    }
};
ZZ_DEFINE_COMPONENT(SpineWriter) {}

// From the second frame on, update still sees the 33 degrees written at the end of the frame
// before, while lateUpdate sees a fresh pose far from it. One frame would not do, because nothing
// has been written yet when the first update runs.
TEST(FrameOrder, TheAnimatorPosesBetweenUpdateAndLateUpdate) {
    Rig rig(oneState("animation/test/idle.clip.json"));
    auto* writer = rig.object->addComponent<SpineWriter>();
    // Has to be set before the first frame, as both callbacks use the pointer without a check.
    writer->spine = rig.bone("Spine");
    rig.frames(3, 0.25f);
    const Quaternion written = zz::math::euler(0, 0, 33);
    EXPECT_NEAR(zz::math::angle(writer->seenInUpdate, written), 0.0f, 0.01f);
    EXPECT_GT(zz::math::angle(writer->seenInLateUpdate, written), 30.0f);
}

}  // namespace

namespace {

// The given object becomes the second entry of the array, so tests reach it as layer 1. The
// joining comma is already here, and the layer text must come without one.
std::shared_ptr<zz::AnimatorController> baseWithLayer(const std::string& layer) {
    return controllerFrom(R"({"layers": [
        {"name": "Base Layer", "states": [{"name": "Idle", "clip": "animation/test/idle.clip.json"}]},
        )" + layer + "]}");
}

// Euler angles can come back as 330 where a test expects -30; the delta from zero brings them into
// the signed range around 0.
float roll(const zz::Transform* t) { return zz::math::deltaAngle(0.0f, zz::math::eulerAngles(t->localRotation()).z); }
float yaw(const zz::Transform* t) { return zz::math::deltaAngle(0.0f, zz::math::eulerAngles(t->localRotation()).y); }

TEST(LayerBlending, AMaskKeepsTheLayerToItsBones) {
    Rig rig(baseWithLayer(R"({"name": "Arm", "mask": ["RightUpperArm"], "states": [
        {"name": "Wave", "clip": "animation/test/attack.clip.json"}]})"));
    rig.frames(5, 0.125f);  // 0.5 s: the attack turns the spine by 20 degrees, the mask keeps it out
    EXPECT_NEAR(yaw(rig.bone("Spine")), 0.0f, 1e-3f);
    // Without this the mask check could pass on a layer that plays nothing at all.
    EXPECT_GT(zz::math::angle(rig.bone("RightUpperArm")->localRotation(), zz::math::identity()), 30.0f);
}

TEST(LayerBlending, LayerWeightScalesAnOverride) {
    for (float weight : {1.0f, 0.5f, 0.0f}) {
        Rig rig(baseWithLayer(R"({"name": "Arm", "states": [{"name": "Wave", "clip": "animation/test/wave.clip.json"}]})"));
        rig.animator->setLayerWeight(1, weight);
        rig.frames(1, 0.125f);  // the wave's first key: the arm rolled by 150 degrees
        EXPECT_NEAR(roll(rig.bone("RightUpperArm")), 150.0f * weight, 0.01f) << weight;
    }
}

// What is added is the difference from the clip's first key, 120 - 150 = -30 degrees, on top of an
// idle arm at 0. An override would show 120 here, and adding the raw key would show it too.
TEST(LayerBlending, AnAdditiveLayerAddsTheChangeFromTheClipsFirstKey) {
    Rig rig(baseWithLayer(R"({"name": "Add", "blending": "additive", "states": [
        {"name": "Wave", "clip": "animation/test/wave.clip.json"}]})"));
    rig.frames(5, 0.125f);  // 0.5 s: the wave is at 120, 30 below its first key
    EXPECT_NEAR(roll(rig.bone("RightUpperArm")), -30.0f, 0.01f);
}

// Exactly on a threshold the other children have no share, so the root motion is the child's own
// speed. A value of 9, past the last child, plays that child unchanged at 4 m/s and is not
// extrapolated.
TEST(BlendTrees, AtAChildsThresholdPlayThatChildAtItsOwnPace) {
    struct Case {
        float speed;
        float velocity;
    };
    for (Case c : {Case{1.2f, 1.2f}, Case{4.0f, 4.0f}, Case{9.0f, 4.0f}}) {
        Rig rig(humanoidController());
        auto* taker = rig.object->addComponent<MotionTaker>();
        rig.animator->setFloat("Speed", c.speed);
        rig.frames(6, 0.125f);  // past the 0.2 s cross-fade from Idle
        // The motion is worth checking only once the fade is over, since Idle would still take a
        // share of the velocity before that.
        ASSERT_TRUE(rig.animator->getCurrentAnimatorStateInfo(0).isName("Locomotion"));
        EXPECT_NEAR(taker->deliveries.back().velocity.z, c.velocity, 1e-3f) << c.speed;
    }
}

// The factors multiply: 2 × 0.5 = 1, so two playing passes reach 0.25. With the rate at 2 the
// factor is 4 and one pass adds 0.5, which gives 0.75. The new rate applies from the next pass on
// and does not rescale time already played.
TEST(Playback, ASpeedParameterMultipliesTheStateSpeed) {
    Rig rig(controllerFrom(R"({"parameters": [{"name": "Rate", "type": "float", "default": 0.5}],
      "layers": [{"name": "Base Layer", "states": [
        {"name": "Walk", "clip": "animation/test/walk.clip.json", "speed": 2, "speedParameter": "Rate"}]}]})"));
    rig.frames(3, 0.125f);
    EXPECT_FLOAT_EQ(rig.animator->getCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    rig.animator->setFloat("Rate", 2.0f);
    rig.frames(1, 0.125f);
    EXPECT_FLOAT_EQ(rig.animator->getCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
}

}  // namespace

namespace {

// As a scene load does it: objects and fields first, then the lifecycle.
TEST(DesignerFields, AnimatorLoadsItsControllerAndAvatarByName) {
    useTestContent();
    zz::World world;
    // The batch holds the lifecycle back until endBatch, so the animator wakes with its fields
    // already filled in.
    world.beginBatch();
    zz::GameObject* o = world.createGameObject("Zombie");
    zz::Skeleton::humanoid().instantiate(o->transform());
    auto* animator = o->addComponent<Animator>();
    zz::LoadContext ctx;
    ctx.file = "scene.json";
    const zz::TypeInfo& type = Animator::staticType();
    type.findField("controller")->read(*animator, nlohmann::json("animation/test/humanoid.controller.json"), ctx);
    type.findField("avatar")->read(*animator, nlohmann::json("animation/test/humanoid.skeleton.json"), ctx);
    type.findField("applyRootMotion")->read(*animator, nlohmann::json(true), ctx);
    world.endBatch(true);
    ASSERT_TRUE(animator->runtimeAnimatorController());
    EXPECT_TRUE(animator->applyRootMotion());
    EXPECT_EQ(animator->getLayerIndex("Cinematic"), 1);
    EXPECT_TRUE(animator->isHuman());
    world.runFrame(0.125f);
    EXPECT_TRUE(animator->getCurrentAnimatorStateInfo(0).isName("Idle"));

    // A name that leads to no controller fails while the field is being read, so a bad scene file
    // shows at load and not at the first frame.
    EXPECT_THROW(type.findField("controller")->read(*animator, nlohmann::json("animation/test/none.json"), ctx),
                 zz::LoadError);
}

}  // namespace

namespace {

// A pulsing icon: an animator on a plain object scaling the object itself; its playback
// speed sets the pulse rate.
TEST(Playback, AnAnimatorScalesItsOwnObjectAtItsSpeed) {
    useTestContent();
    // The clip is registered under its name before the controller that refers to it is built, in
    // place of a content file.
    zz::Assets::add<zz::AnimationClip>("test/pulse.clip.json", zz::parseClip(R"({"length": 1, "loop": true,
        "bones": {".": {"scale": [[0, 1, 1, 1], [0.5, 1.5, 1.5, 1.5], [1, 1, 1, 1]]}}})",
                                                                            "test/pulse.clip.json"));
    zz::World world;
    zz::GameObject* heart = world.createGameObject("Heart");
    auto* animator = heart->addComponent<Animator>();
    animator->setRuntimeAnimatorController(controllerFrom(R"({"layers": [{"name": "Base Layer",
        "states": [{"name": "Pulse", "clip": "test/pulse.clip.json"}]}]})"));
    world.runFrame(0.125f);
    EXPECT_FLOAT_EQ(heart->transform().localScale().x, 1.0f);
    animator->setSpeed(2.0f);
    world.runFrame(0.125f);
    EXPECT_FLOAT_EQ(heart->transform().localScale().x, 1.25f);  // a quarter of the beat
    world.runFrame(0.125f);
    EXPECT_FLOAT_EQ(heart->transform().localScale().y, 1.5f);
}

}  // namespace

namespace {

// A camera at the origin looking down -z, 60 degrees high, square.
void watchFromOrigin(zz::World& world) {
    const glm::mat4 vp = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 500.0f) *
                         glm::lookAt(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    world.system<zz::MainView>().setViewProjection(vp);
}

// Out of view or beyond the distance, the bones are posed every lodInterval-th frame only;
// in view (the default distance reaches everything) and at the default interval, every frame.
TEST(LevelOfDetail, BonesArePosedLessOftenOnlyOutOfViewOrFar) {
    struct Case {
        const char* where;
        Vector3 position;
        int interval;
        float distance;  // 0: the default
        int posedOf12;
    };
    // Five units ahead the view reaches 5 × tan 30°, about 2.9, to either side. An object centred
    // at 3.5 is just outside, yet still has to be posed every frame because its limbs may reach
    // into view; at 40 it is clearly out. At an interval of 4 any twelve frames in a row hold
    // three poses, whichever frame the count starts on.
    const Case cases[] = {
        {"in view, default interval", {0, 0, -5}, 1, 0, 12},
        {"out of view, default interval", {0, 0, 10}, 1, 0, 12},
        {"in view, every fourth frame asked", {0, 0, -5}, 4, 0, 12},
        {"in view and far, default distance", {0, 0, -300}, 4, 0, 12},
        {"in view beyond the distance", {0, 0, -60}, 4, 30.0f, 3},
        {"in view within the distance", {0, 0, -20}, 4, 30.0f, 12},
        {"behind the camera", {0, 0, 10}, 4, 0, 3},
        {"far beside the view", {40, 0, -5}, 4, 0, 3},
        {"just beside the view's edge", {3.5f, 0, -5}, 4, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Rig rig(oneState("animation/test/walk.clip.json"));
        watchFromOrigin(rig.world);
        rig.object->transform().setPosition(c.position);
        rig.animator->setLodInterval(c.interval);
        if (c.distance > 0) rig.animator->setLodDistance(c.distance);
        // This pass stays out of the count because it poses at any interval.
        rig.frames(1, 0.05f);
        EXPECT_TRUE(rig.animator->posedLastPass()) << "bones never posed are posed at once";
        int posed = 0;
        for (int i = 0; i < 12; ++i) {
            const Quaternion before = rig.bone("LeftUpperLeg")->localRotation();
            rig.frames(1, 0.05f);
            // The walk turns the upper leg from frame to frame, so an exact comparison tells a new
            // pose from a held one and checks posedLastPass against the bones themselves.
            const bool moved = rig.bone("LeftUpperLeg")->localRotation() != before;
            EXPECT_EQ(moved, rig.animator->posedLastPass()) << "frame " << i;
            if (rig.animator->posedLastPass()) ++posed;
        }
        EXPECT_EQ(posed, c.posedOf12);
    }
}

// What the game reads of an animator (its states, clip events, curves and root motion) is
// the same with the bones posed less often.
TEST(LevelOfDetail, StatesEventsAndRootMotionStillRunEveryFrame) {
    struct Run {
        std::vector<std::string> events;
        std::vector<Vector3> motion;
        std::vector<float> stateTimes;
        std::vector<std::string> states;  // the state behaviours' callbacks
    };
    // Plays the same 30 frames at the given interval and returns what was observed. The walker
    // stands behind the camera, since the interval has no effect in view. The state log is shared
    // between runs, so it is cleared first and copied into the result before the next run clears
    // it.
    auto run = [](int interval) {
        stateLog().clear();
        Rig rig(controllerFrom(R"({"layers": [{"name": "Base Layer", "states": [
            {"name": "Walk", "clip": "animation/test/walk.clip.json",
             "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "Walk"}}],
             "transitions": [{"to": "Run", "exitTime": 0.9, "duration": 0.2}]},
            {"name": "Run", "clip": "animation/test/run.clip.json",
             "behaviours": [{"type": "RecordingBehaviour", "fields": {"label": "Run"}}],
             "transitions": [{"to": "Walk", "exitTime": 2.5, "duration": 0.1}]}]}]})"));
        watchFromOrigin(rig.world);
        rig.object->transform().setPosition({0, 0, 10});  // behind the camera
        rig.animator->setLodInterval(interval);
        auto* recorder = rig.object->addComponent<EventRecorder>();
        auto* taker = rig.object->addComponent<MotionTaker>();
        Run r;
        for (int i = 0; i < 30; ++i) {
            rig.frames(1, 0.05f);
            r.stateTimes.push_back(rig.animator->getCurrentAnimatorStateInfo(0).normalizedTime);
        }
        r.events = recorder->received;
        for (const auto& d : taker->deliveries) r.motion.push_back(d.deltaPosition);
        r.states = stateLog();
        return r;
    };
    const Run every = run(1);
    const Run lowered = run(5);
    EXPECT_FALSE(every.events.empty());
    EXPECT_EQ(lowered.events, every.events);
    // Makes sure that a transition really took place; two equal logs without one would prove
    // little.
    EXPECT_NE(std::count(every.states.begin(), every.states.end(), "enter Run"), 0);
    EXPECT_EQ(lowered.states, every.states);
    // Times and motion are compared exactly. The lowered run therefore has to advance by the same
    // small steps on the frames it does not pose, because saving them up for one larger step would
    // change the deliveries and the rounding.
    EXPECT_EQ(lowered.motion, every.motion);
    EXPECT_EQ(lowered.stateTimes, every.stateTimes);
}

// A camera at the origin looking along +z, as the renderer leaves it for the passes before
// the next rendering; the returned object is the camera, to be turned by the test.
zz::Transform& cameraAtOrigin(zz::World& world) {
    zz::GameObject* camera = world.createGameObject("Camera");
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 500.0f);
    // The inverse of the camera's world matrix, which is the identity for a new object, followed
    // by a flip of z, because the projection looks down -z while the engine faces +z.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(glm::mat4(1.0f));
    // The projection and the camera's transform go in beside the combined matrix, so the view can
    // be worked out again after the camera has turned.
    world.system<zz::MainView>().setCameraView(projection * view, projection, camera->transform());
    return camera->transform();
}

// Collects the object and its descendants breadth first, in an order that is the same for two rigs
// of the same build, so their poses can be compared entry by entry. The list grows while it is
// walked, hence the index: an iterator would be invalidated by push_back.
std::vector<zz::Transform*> bonesOf(const Rig& rig) {
    std::vector<zz::Transform*> all{&rig.object->transform()};
    for (size_t i = 0; i < all.size(); ++i)
        for (zz::Transform* c : all[i]->children()) all.push_back(c);
    return all;
}

// Equality is exact for each component, with no tolerance, so two quaternions of opposite sign
// differ here although they describe the same rotation. Scale is not part of the comparison.
struct LocalPose {
    Vector3 position;
    Quaternion rotation;
    bool operator==(const LocalPose&) const = default;
};

// The object's own transform is the first entry, so two rigs match only if they also stand in the
// same place.
std::vector<LocalPose> poseOf(const Rig& rig) {
    std::vector<LocalPose> pose;
    for (const zz::Transform* t : bonesOf(rig)) pose.push_back({t->localPosition(), t->localRotation()});
    return pose;
}

// Two walkers on the same clip with the head aimed at a point, one posed every frame: the
// other, behind the camera and posed every fourth frame, must match it bit for bit whenever
// it poses, and hold its last pose (look-at turn included) in between.
struct Twins {
    Rig every{oneState("animation/test/walk.clip.json")};
    Rig lowered{oneState("animation/test/walk.clip.json")};
    zz::Transform* camera = nullptr;

    Twins() {
        for (Rig* r : {&every, &lowered}) {
            auto* aimer = r->object->addComponent<HeadAimer>();
            // A fixed point in the world, so both twins have to stand at the same spot to turn
            // their heads alike. The clamp of 0 leaves the turn unlimited.
            aimer->target = Vector3(3, 1.5f, 2);
            aimer->clampWeight = 0.0f;
            aimer->bodyWeight = 0.5f;
        }
        cameraAtOrigin(every.world);
        camera = &cameraAtOrigin(lowered.world);
        lowered.object->transform().setPosition({0, 0, -10});  // behind the camera
        lowered.animator->setLodInterval(4);
        // Also behind its camera, but at the default interval, which poses each frame in or out of
        // view.
        every.object->transform().setPosition({0, 0, -10});
    }
    // Both twins must advance together; a frame run on one alone would put their clips out of step
    // and break each later comparison.
    void frame() {
        every.frames(1, 0.05f);
        lowered.frames(1, 0.05f);
    }
    // Runs frames until the lowered twin has just held its pose.
    void untilAHeldFrame() {
        // At an interval of 4 a held frame comes within the first few, so eight is a bound that
        // turns an endless wait into a failure.
        for (int i = 0; i < 8; ++i) {
            frame();
            if (!lowered.animator->posedLastPass()) return;
        }
        ADD_FAILURE() << "the lowered twin never held its pose";
    }
};

TEST(LevelOfDetail, BetweenPosesTheBonesHoldTheLastPoseLookAtIncluded) {
    Twins t;
    std::vector<LocalPose> last;
    int held = 0;
    for (int i = 0; i < 16; ++i) {
        t.frame();
        if (t.lowered.animator->posedLastPass()) {
            EXPECT_EQ(poseOf(t.lowered), poseOf(t.every)) << "frame " << i;
            // The first pass poses, so this is filled before a held frame is compared with it.
            last = poseOf(t.lowered);
        } else {
            ++held;
            EXPECT_EQ(poseOf(t.lowered), last) << "frame " << i << ": the held pose drifted";
        }
    }
    // Of 16 frames, four are due at an interval of 4. The first pass may pose outside that rhythm
    // and make it five, which leaves at least 11 held.
    EXPECT_GE(held, 11) << "three poses in four frames held (the first pass always poses)";
}

TEST(LevelOfDetail, AnAnimatorTurnedIntoViewIsPosedOnThatFrame) {
    Twins t;
    t.untilAHeldFrame();
    // The player turns round in this frame's callbacks, before the renderer has drawn (and
    // shared) the new view: the animator must judge by where the camera looks now.
    t.camera->setRotation(zz::math::euler({0, 180, 0}));
    t.frame();
    EXPECT_TRUE(t.lowered.animator->posedLastPass());
    EXPECT_EQ(poseOf(t.lowered), poseOf(t.every));
    // Six frames are longer than the interval of 4, so at least one of them would be held if the
    // animator still counted as out of view.
    for (int i = 0; i < 6; ++i) {
        t.frame();
        EXPECT_TRUE(t.lowered.animator->posedLastPass()) << "in view, every frame";
    }
}

// The animator has to notice that a bone no longer has the value it last wrote. Holding on would
// leave the foreign rotation standing until the next due frame; posing at once brings the leg back
// in line with the twin.
TEST(LevelOfDetail, BonesMovedBySomethingElseArePosedAgainAtOnce) {
    Twins t;
    t.untilAHeldFrame();
    // What a blend out of a ragdoll does after the pass: it writes the bones itself.
    t.lowered.bone("LeftUpperLeg")->setLocalRotation(zz::math::euler({40, 0, 0}));
    t.frame();
    EXPECT_TRUE(t.lowered.animator->posedLastPass());
    EXPECT_EQ(poseOf(t.lowered), poseOf(t.every));
}

// Both twins are switched off and on together and get the same foreign rotation, so their clips
// miss the same frame and the poses stay comparable. After the pause the last pose no longer
// counts as held, and the first pass poses whether or not it is due.
TEST(LevelOfDetail, SwitchedOnAgainOutOfViewItPosesAtOnce) {
    Twins t;
    t.untilAHeldFrame();
    t.lowered.animator->setEnabled(false);
    t.every.animator->setEnabled(false);
    t.lowered.bone("LeftUpperLeg")->setLocalRotation(zz::math::euler({0, 30, 0}));  // a ragdoll moved it
    t.every.bone("LeftUpperLeg")->setLocalRotation(zz::math::euler({0, 30, 0}));
    t.frame();
    t.lowered.animator->setEnabled(true);
    t.every.animator->setEnabled(true);
    t.frame();
    EXPECT_TRUE(t.lowered.animator->posedLastPass());
    EXPECT_EQ(poseOf(t.lowered), poseOf(t.every));
}

// The lower bound of 1 holds on both ways in, the scene field and the setter: 0 and -3 both end as
// 1, which means a pose on every frame.
TEST(LevelOfDetail, SettingsLoadFromTheSceneFileAndTheIntervalStaysPositive) {
    Rig rig(oneState("animation/test/walk.clip.json"));
    zz::LoadContext ctx;
    ctx.file = "scene.json";
    const zz::TypeInfo& type = Animator::staticType();
    type.findField("lodInterval")->read(*rig.animator, nlohmann::json(4), ctx);
    type.findField("lodDistance")->read(*rig.animator, nlohmann::json(25.0), ctx);
    EXPECT_EQ(rig.animator->lodInterval(), 4);
    EXPECT_FLOAT_EQ(rig.animator->lodDistance(), 25.0f);
    type.findField("lodInterval")->read(*rig.animator, nlohmann::json(0), ctx);
    EXPECT_EQ(rig.animator->lodInterval(), 1) << "clamped into its range";
    rig.animator->setLodInterval(-3);
    EXPECT_EQ(rig.animator->lodInterval(), 1);
}

}  // namespace
