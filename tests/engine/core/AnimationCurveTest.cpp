// The designer curve: Hermite between keys, held outside them, read as a record field.
#include "engine/core/AnimationCurve.h"
#include "engine/core/Fields.h"
#include <gtest/gtest.h>

namespace {

// Evaluates small hand-built curves at points whose values can be worked out on paper, then reads
// one from JSON, writes it and reads it back. Keys may arrive in any order, by addKey() or from a
// record, and the tests rely on them being sorted by time afterwards.
TEST(AnimationCurve, HoldsTheEndValuesOutsideTheKeys) {
    zz::AnimationCurve c({{0.0f, 1.0f, 0.0f, 5.0f}, {2.0f, 3.0f, -5.0f, 0.0f}});
    EXPECT_FLOAT_EQ(c.evaluate(-10.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(2.0f), 3.0f);
    EXPECT_FLOAT_EQ(c.evaluate(99.0f), 3.0f);
    EXPECT_FLOAT_EQ(c.keys().back().time, 2.0f);
    // A curve without keys evaluates to 0.
    EXPECT_FLOAT_EQ(zz::AnimationCurve().evaluate(1.0f), 0.0f);
}

TEST(AnimationCurve, FollowsTheCubicHermiteOfValuesAndSlopes) {
    // Flat slopes give the smoothstep between the values; a slope tilts the start.
    zz::AnimationCurve flat({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    EXPECT_FLOAT_EQ(flat.evaluate(0.5f), 0.5f);
    // Smoothstep is 3t² - 2t³, so at 0.25 this is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(flat.evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f);
    zz::AnimationCurve line({{0.0f, 0.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 1.0f, 1.0f}});
    // Slopes are per unit of time, so they must be scaled by the key spacing, here 2. Unscaled,
    // the curve would give about 0.21 at 0.3.
    for (float t : {0.3f, 1.0f, 1.7f}) EXPECT_NEAR(line.evaluate(t), t, 1e-6f) << "matching slopes keep a line";
    // A sine-like bob: up, back, down, back.
    zz::AnimationCurve bob({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}, {1.5f, -1, 0, 0}, {2, 0, 0, 0}});
    // 0.4 is 80% of the way from 0 to 1, which smoothstep turns into 0.896; 1.6 mirrors it at
    // -0.896.
    EXPECT_GT(bob.evaluate(0.4f), 0.8f);
    EXPECT_LT(bob.evaluate(1.6f), -0.8f);
}

TEST(AnimationCurve, KeysAddedOutOfOrderAreSorted) {
    zz::AnimationCurve c;
    c.addKey(1.0f, 10.0f);
    c.addKey(0.0f, 0.0f);
    ASSERT_EQ(c.length(), 2);
    EXPECT_FLOAT_EQ(c[0].time, 0.0f);
    EXPECT_FLOAT_EQ(c.evaluate(1.0f), 10.0f);
}

TEST(AnimationCurve, ReadsAndWritesAsARecord) {
    zz::LoadContext ctx;
    ctx.file = "curve.json";
    zz::AnimationCurve c;
    // The second key leaves out both slopes and still loads.
    zz::fields::read(nlohmann::json::parse(R"({"keys": [{"time": 1, "value": 2, "inSlope": 0, "outSlope": 0},
                                                       {"time": 0, "value": 4}]})"),
                     c, ctx);
    ASSERT_EQ(c.length(), 2);
    EXPECT_FLOAT_EQ(c[0].value, 4.0f) << "keys come back in time order";
    zz::SaveContext save;
    nlohmann::json out = zz::fields::write(c, save);
    zz::AnimationCurve again;
    zz::fields::read(out, again, ctx);
    EXPECT_EQ(again.length(), 2);
    // A point between the keys depends on times, values and slopes together, so it compares more
    // than the two end values.
    EXPECT_FLOAT_EQ(again.evaluate(0.5f), c.evaluate(0.5f));
    EXPECT_THROW(zz::fields::read(nlohmann::json::parse(R"({"keys": [{"time": 0, "slope": 1}]})"), c, ctx),
                 zz::LoadError);
}

}  // namespace
