// Clip sampling, root motion across loops and events between two play times.
#include "engine/animation/AnimationFiles.h"
#include "engine/animation/Animator.h"
#include "engine/animation/StateMachinePlayback.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Small clips written as inline JSON are sampled at times whose results can be worked out by hand,
// so a failure points at the arithmetic and not at content. The tests go from single tracks to
// wrapped play time, then to root motion and events, which must stay right when a step crosses the
// loop's end. Blend weights and parameter hashes are checked without creating an animator. The
// tests share no state, only two helpers and this tolerance for float rounding.
constexpr float kNear = 1e-4f;

std::shared_ptr<zz::AnimationClip> clipFrom(const char* json) { return zz::parseClip(json, "inline.clip.json"); }

TEST(Keyframes, HoldOutsideTheKeysAndInterpolateBetween) {
    // A key is its time followed by three values, for rotations angles in degrees. The two tracks
    // have their own time ranges, and the clip's length comes from the later end, 1.5.
    auto clip = clipFrom(R"({"bones": {"Arm": {"position": [[0.5, 0, 0, 0], [1.5, 2, 0, 0]],
                                               "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}}})");
    const zz::BoneTrack& arm = *clip->findTrack("Arm");
    EXPECT_FLOAT_EQ(clip->length, 1.5f);  // the last key when no length is given
    EXPECT_FLOAT_EQ(arm.position.evaluate(0.0f).x, 0.0f);
    // Time 1.0 is halfway between the keys at 0.5 and 1.5, so x is halfway from 0 to 2.
    EXPECT_FLOAT_EQ(arm.position.evaluate(1.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(arm.position.evaluate(9.0f).x, 2.0f);
    EXPECT_NEAR(zz::math::eulerAngles(arm.rotation.evaluate(0.5f)).y, 45.0f, 1e-3f);
    EXPECT_NEAR(zz::math::eulerAngles(arm.rotation.evaluate(2.0f)).y, 90.0f, 1e-3f);
}

TEST(Keyframes, LoopingClipsWrapAndOthersClamp) {
    auto loop = clipFrom(R"({"length": 2, "loop": true})");
    auto once = clipFrom(R"({"length": 2})");
    EXPECT_FLOAT_EQ(loop->localTime(5.0f), 1.0f);
    // A negative time wraps up from the end, -0.5 + 2 = 1.5; a plain remainder would stay
    // negative.
    EXPECT_FLOAT_EQ(loop->localTime(-0.5f), 1.5f);
    EXPECT_FLOAT_EQ(once->localTime(5.0f), 2.0f);
    EXPECT_FLOAT_EQ(once->localTime(-0.5f), 0.0f);
}

TEST(RootMotion, AcrossTheLoopEndEqualsTheSumOfItsParts) {
    auto walk = clipFrom(R"({"length": 1, "loop": true, "root": {"position": [[0, 0, 0, 0], [1, 0, 0, 1.2]]}})");
    // 0.2 s up to the end gives 0.24 and 0.3 s of the next loop gives 0.36. Subtracting the two
    // wrapped poses would give -0.6 instead.
    EXPECT_NEAR(walk->rootMotion(0.8f, 1.3f).position.z, 0.6f, kNear);
    EXPECT_NEAR(walk->rootMotion(0.25f, 3.25f).position.z, 3.6f, kNear);  // three whole loops
    EXPECT_NEAR(walk->rootMotion(1.3f, 0.8f).position.z, -0.6f, kNear);   // backwards
    auto once = clipFrom(R"({"length": 1, "root": {"position": [[0, 0, 0, 0], [1, 0, 0, 1.2]]}})");
    EXPECT_NEAR(once->rootMotion(0.8f, 1.3f).position.z, 0.24f, kNear);  // stops at the end
}

TEST(RootMotion, IsExpressedInTheRootsFrameAtTheStart) {
    // Walks forward while turning a quarter each second: a curved path.
    auto arc = clipFrom(R"({"length": 1, "loop": true, "root": {
        "position": [[0, 0, 0, 0], [1, 1, 0, 1]], "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}})");
    zz::RootPose second = arc->rootMotion(1.0f, 2.0f);
    // The second loop starts turned by 90 degrees, so its (1, 0, 1) is seen in that frame as the
    // same (1, 0, 1) again: the delta of any whole loop is the same.
    EXPECT_NEAR(second.position.x, 1.0f, kNear);
    EXPECT_NEAR(second.position.z, 1.0f, kNear);
    // The second loop's step has to be turned by the first loop's rotation before it is added; a
    // plain sum would end at (2, 0, 2).
    zz::RootPose both = arc->rootMotion(0.0f, 2.0f);
    EXPECT_NEAR(zz::math::eulerAngles(both.rotation).y, 180.0f, 1e-2f);
    EXPECT_NEAR(both.position.x, 2.0f, kNear);  // (1, 0, 1) then (1, 0, 1) turned right: (1, 0, -1)
    EXPECT_NEAR(both.position.z, 0.0f, kNear);
}

// Names are kept in the order of the calls, so the tests check order and repeats too.
std::vector<std::string> eventsBetween(const zz::AnimationClip& clip, float from, float to, bool loop) {
    std::vector<std::string> names;
    clip.forEachEventBetween(from, to, loop, [&](const zz::ClipEvent& e) { names.push_back(e.function); });
    return names;
}

TEST(Events, FireOncePerLoopCrossedAndInReverseWhenPlayingBackwards) {
    // The events are listed out of time order on purpose of the check: they must still fire by
    // time.
    auto clip = clipFrom(R"({"length": 1, "loop": true, "events": [
        {"time": 0.75, "function": "B"}, {"time": 0.25, "function": "A"}, {"time": 0, "function": "Start"}]})");
    using V = std::vector<std::string>;
    EXPECT_EQ(eventsBetween(*clip, 0.0f, 0.25f, true), (V{"Start", "A"}));   // a play from the start
    // The start of a span is left out and its end included, so an event on the border of two
    // successive steps fires once.
    EXPECT_EQ(eventsBetween(*clip, 0.25f, 0.5f, true), V{});                 // A fired already
    // The events are met at 0.75, 1, 1.25, 1.75, 2 and 2.25.
    EXPECT_EQ(eventsBetween(*clip, 0.5f, 2.3f, true), (V{"B", "Start", "A", "B", "Start", "A"}));
    EXPECT_EQ(eventsBetween(*clip, 1.3f, 0.5f, true), (V{"A", "Start", "B"}));  // backwards
    // The loop argument decides here, although the clip itself is marked as looping.
    EXPECT_EQ(eventsBetween(*clip, 0.5f, 2.3f, false), (V{"B"}));            // once: no second loop
}

TEST(BlendTree, WeightsFollowTheParameterBetweenThresholds) {
    zz::AnimatorState tree;
    for (float t : {0.0f, 1.2f, 4.0f}) tree.children.push_back({nullptr, -1, t});
    struct Case {
        float value;
        std::vector<float> weights;
    };
    // 0.6 is midway between 0 and 1.2, and 2.6 midway between 1.2 and 4. Values beyond either end
    // give the nearest child the full weight.
    const Case cases[] = {{-1.0f, {1, 0, 0}}, {0.0f, {1, 0, 0}}, {0.6f, {0.5f, 0.5f, 0}},
                          {1.2f, {0, 1, 0}},  {2.6f, {0, 0.5f, 0.5f}}, {9.0f, {0, 0, 1}}};
    // Reused for all cases, so the size check also shows that weights do not pile up from call to
    // call.
    std::vector<float> out;
    for (const Case& c : cases) {
        zz::blendTreeWeights(tree, c.value, out);
        ASSERT_EQ(out.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.weights[i], kNear) << c.value << " child " << i;
    }
}

TEST(Identifiers, AreAPureFunctionOfTheNameKnownBeforeAnyAnimator) {
    // Being constexpr, the hash can be computed at compile time, and the assertion below ties both
    // functions to the same value.
    constexpr int32_t speed = zz::Animator::stringToHash("Speed");
    static_assert(speed == zz::animatorHash("Speed"));
    EXPECT_NE(zz::animatorHash("Speed"), zz::animatorHash("speed"));
    EXPECT_NE(zz::animatorHash("Feeding State"), zz::animatorHash("Crawl Feeding State"));
}

}  // namespace
