// Tests of the drive shapes and the rational soft clip.
#include "saturation.h"

#include "float_cases.h"
#include "reference_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vornelle {
namespace {

using test::describe;
using test::opaque;
using test::sameFloat;

using test::kInf;
using test::kNaN;

// ---------------------------------------------------------------- rational soft clip

struct SoftClipCase {
    // Can be NaN or infinite. The table expects 0 for those, while a large finite input such as
    // 1000 lands on the ceiling.
    float v;
    float expected;  // exact: each value is the float the formula itself produces
};

// The finite rows agree with v(27 + v²) / (27 + 9v²), with v first held to ±4. For v = 2 that is 2
// · 31 / 63 = 62/63, for v = 3 it is 3 · 36 / 108 = 1, and for v = 4 it is 4 · 43 / 171 = 172/171,
// which is also the result for 1000.
TEST(RationalSoftClip, HitsItsLandmarksExactly)
{
    const SoftClipCase cases[] = {
        { 0.0f, 0.0f },
        { 1.0f, 7.0f / 9.0f },
        { 2.0f, 62.0f / 63.0f },
        { 3.0f, 1.0f },
        { -3.0f, -1.0f },
        { 4.0f, 172.0f / 171.0f },
        { -4.0f, -172.0f / 171.0f },
        { 1000.0f, 172.0f / 171.0f },
        { -1e30f, -172.0f / 171.0f },
        { kNaN, 0.0f },
        { kInf, 0.0f },
        { -kInf, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameFloat(rationalSoftClip(opaque(c.v)), c.expected))
            << "S(" << describe(c.v) << ") = " << describe(rationalSoftClip(c.v));
}

// The sweep runs past ±4 on both sides, so it covers the flat ends as well as the curve between
// them.
TEST(RationalSoftClip, IsOddAndNonDecreasing)
{
    // Non-decreasing up to rounding: where the curve is nearly flat (around ±3, and
    // approaching ±4) the float quotient of neighbouring inputs may dip by two ulps.
    float previous = rationalSoftClip(-6.0f);
    for (float v = -6.0f; v <= 6.0f; v += 0.0007f) {
        const float s = rationalSoftClip(v);
        // Two ulps just above 1 are about 2.38e-7, so a margin of 2.5e-7 admits the dip described
        // above and very little more.
        ASSERT_GE(s, previous - 2.5e-7f) << "at v = " << v;
        // Oddness has no rounding margin: the negated input must give exactly the negated result.
        ASSERT_EQ(rationalSoftClip(-v), -s) << "at v = " << v;
        previous = s;
    }
}

// ---------------------------------------------------------------- guard steps

struct GuardCase {
    float x;
    float amount;
    int type;
    float expected;
};

// Covers the inputs that never reach a shape: drive at or below 0.0001, and x that is NaN or
// infinite. A finite x is still limited to ±1 on the way out, so -1.7 comes back as -1.
TEST(Saturate, GuardStepsReturnTheClampedInputExactly)
{
    std::vector<GuardCase> cases {
        { 1.7f, 0.0f, 0, 1.0f },           // zero drive bypasses even the tanh shape
        { 0.5f, 0.0001f, 0, 0.5f },        // the threshold itself still bypasses
        { -1.7f, 0.0001f, 2, -1.0f },
        { kNaN, 0.0f, 1, 0.0f },
        { kInf, 0.0f, 0, 0.0f },           // infinity is treated as 0, not as full scale
        { -kInf, -1.0f, 3, 0.0f },
        { kInf, 0.5f, 4, 0.0f },
        { -kInf, 0.5f, 0, 0.0f },
        { kNaN, 0.7f, 2, 0.0f },
        { kNaN, 0.7f, 5, 0.0f },
        { kNaN, 0.7f, 6, 0.0f },
    };
    // Types -1 and 7 lie just outside the valid 0 to 6, which shows that the bypass does not
    // depend on a valid type.
    for (int type = -1; type <= 7; ++type) {
        cases.push_back({ 0.3f, -0.5f, type, 0.3f });     // negative drive bypasses
        cases.push_back({ 0.3f, -kInf, type, 0.3f });
        cases.push_back({ -2.0f, 0.0f, type, -1.0f });
        cases.push_back({ 0.3f, 1.0f, 6, 0.3f });        // Clean
    }
    for (const auto& c : cases)
        EXPECT_TRUE(sameFloat(saturate(c.x, c.amount, c.type), c.expected))
            << "saturate(" << describe(c.x) << ", " << describe(c.amount) << ", " << c.type
            << ") = " << describe(saturate(c.x, c.amount, c.type));
}

// The other side of the bypass limit: 0.0001 itself returns the input in the guard table, and
// test::up of it must already change the input. The comparison is exact, so even a tiny change
// counts.
TEST(Saturate, SmallestDriveAboveTheThresholdAlreadyShapes)
{
    const float a = test::up(0.0001f);
    // Stops at 5 because type 6 returns its input at every drive.
    for (int type = 0; type <= 5; ++type) {
        // The VCF clip is the identity below its knee, so probe it at full scale.
        const float x = type == kShapeVcfClip ? 1.0f : 0.5f;
        EXPECT_NE(saturate(x, a, type), x) << "type " << type;
    }
}

TEST(Saturate, OutOfRangeDriveAndTypeActAsTheirLimits)
{
    // All inputs lie within ±1, so limiting x cannot change them and the last check in the loop
    // can compare against x itself.
    const float inputs[] = { -1.0f, -0.61f, -0.2f, 0.0f, 0.05f, 0.33f, 0.9f, 1.0f };
    for (float x : inputs) {
        for (int type = 0; type <= 6; ++type)
            EXPECT_TRUE(sameFloat(saturate(x, 1.5f, type), saturate(x, 1.0f, type))) << "x " << x << " type " << type;
        // Both drives are inside the working range, so only the limit on the type is being tested
        // here.
        for (float a : { 0.2f, 0.8f }) {
            EXPECT_TRUE(sameFloat(saturate(x, a, -3), saturate(x, a, 0))) << "x " << x;
            EXPECT_TRUE(sameFloat(saturate(x, a, 9), saturate(x, a, 6))) << "x " << x;
            // Compares with a known value. The line above would also pass if types 9 and 6 were
            // wrong in the same way.
            EXPECT_TRUE(sameFloat(saturate(x, a, 9), x)) << "x " << x;
        }
    }
}

// ---------------------------------------------------------------- the shapes' landmarks

struct ShapeCase {
    const char* what;
    float x;
    float amount;
    int type;
    float expected;
    float tolerance;  // 0 means exact
};

TEST(Saturate, ShapesHitTheirLandmarks)
{
    // At full drive the fold's output is scaled by 1 - 0.35 = 0.65, so a soft-clipped 1 gives 7/9
    // · 0.65, about 0.506. At half drive the scale is 1 - 0.35 · 0.5 = 0.825, which the NaN row
    // uses.
    const float foldFloor = (7.0f / 9.0f) * 0.65f;
    const ShapeCase cases[] = {
        { "tanh, full scale", 1.0f, 1.0f, 0, 1.0f, 0.0f },
        { "tanh, negative full scale", -1.0f, 1.0f, 0, -1.0f, 0.0f },
        { "tanh, half scale", 0.5f, 1.0f, 0, std::tanh(3.5f) / std::tanh(7.0f), 1e-6f },
        { "tanh, 0 stays 0", 0.0f, 0.6f, 0, 0.0f, 0.0f },
        { "Plaits OD bias at silence", 0.0f, 1.0f, 1, 0.0980f, 5e-4f },
        { "Plaits OD full scale", 1.0f, 1.0f, 1, (172.0f / 171.0f) * 0.82f, 1e-6f },
        { "Plaits OD negative full scale", -1.0f, 1.0f, 1, -(172.0f / 171.0f) * 0.82f, 1e-6f },
        { "Warps sat full drive, c 0.5", 0.5f, 1.0f, 2, 1.0f, 1e-6f },
        { "Warps sat full drive, c 0.1", 0.1f, 1.0f, 2, 0.992f, 5e-4f },
        { "Warps sat overshoot at half drive", 1.0f, 0.5f, 2, 1.23f, 5e-3f },
        { "Warps sat just above bypass", 1.0f, test::up(0.0001f), 2, 0.330f, 5e-4f },
        { "fold, c -1", -1.0f, 1.0f, 3, foldFloor, 1e-6f },
        { "fold, c -0.5", -0.5f, 1.0f, 3, foldFloor, 1e-6f },
        { "fold, c 0", 0.0f, 1.0f, 3, foldFloor, 1e-6f },
        { "fold, c 0.5", 0.5f, 1.0f, 3, foldFloor, 1e-6f },
        { "fold, c 1", 1.0f, 1.0f, 3, foldFloor, 1e-6f },
        { "fold, c 0.25", 0.25f, 1.0f, 3, -foldFloor, 1e-6f },
        { "fold, c 0.125", 0.125f, 1.0f, 3, 0.0f, 0.0f },
        { "fold, c -0.125", -0.125f, 1.0f, 3, 0.0f, 0.0f },
        { "fold, negative remainder: w = 3", -0.75f, 1.0f, 3, 1.0f - 0.35f, 0.0f },
        { "fold, half drive, c 1", 1.0f, 0.5f, 3, 0.384f, 5e-4f },
        { "fold, half drive, c -1", -1.0f, 0.5f, 3, 0.766f, 5e-4f },
        { "fold, NaN counts as 0", kNaN, 0.5f, 3, (7.0f / 9.0f) * 0.825f, 1e-6f },
        { "VCF clip ceiling", 1.0f, 1.0f, 4, 0.95f / 5.5f, 1e-7f },
        { "VCF clip ceiling, negative", -1.0f, 1.0f, 4, -0.95f / 5.5f, 1e-7f },
        { "VCF clip below the knee", 0.1f, 1.0f, 4, 0.1f, 1e-7f },
        { "Plaits shape, c 0.5", 0.5f, 1.0f, 5, 0.789f, 5e-4f },
    };
    for (const auto& c : cases) {
        const float got = saturate(opaque(c.x), opaque(c.amount), c.type);
        // Exact rows go through sameFloat. The others hold rounded decimals or values computed by
        // a different route, so they need a margin.
        if (c.tolerance == 0.0f)
            EXPECT_TRUE(sameFloat(got, c.expected)) << c.what << ": " << describe(got);
        else
            EXPECT_NEAR(got, c.expected, c.tolerance) << c.what;
    }
}

// At x = ±1 the drive must cancel out and leave the soft clip of ±1, which is ±7/9. The smallest
// drive, 0.00011, sits just above the bypass limit, where the input would come back as 1.
TEST(Saturate, PlaitsShapeGivesSevenNinthsAtFullScaleForEveryDrive)
{
    for (float a : { 0.00011f, 0.1f, 0.37f, 0.5f, 0.93f, 1.0f }) {
        EXPECT_EQ(saturate(1.0f, a, 5), 7.0f / 9.0f) << "a " << a;
        EXPECT_EQ(saturate(-1.0f, a, 5), -7.0f / 9.0f) << "a " << a;
    }
}

TEST(Saturate, OnlyWarpsSaturationLeavesTheUnitRange)
{
    float warpsPeak = 0.0f;
    // Starts above the bypass limit, so every drive in the sweep reaches the shapes.
    for (float a = 0.0002f; a <= 1.0f; a += 0.0025f) {
        for (float x = -1.0f; x <= 1.0f; x += 0.01f) {
            for (int type = 0; type <= 6; ++type) {
                const float y = saturate(x, a, type);
                // Must come before the peak is updated: std::fmax ignores a NaN argument, so a NaN
                // from type 2 would otherwise go unnoticed.
                ASSERT_TRUE(std::isfinite(y));
                if (type == 2)
                    warpsPeak = std::fmax(warpsPeak, std::fabs(y));
                else
                    ASSERT_LE(std::fabs(y), 172.0f / 171.0f) << "type " << type << " a " << a << " x " << x;
            }
        }
    }
    // The lower bound proves that the overshoot really happens; the upper bound limits how far it
    // goes. Both apply to the peak over the whole grid of drives and inputs.
    EXPECT_GT(warpsPeak, 2.0f);
    EXPECT_LT(warpsPeak, 2.12f);
}

// ---------------------------------------------------------------- bit exactness

TEST(SaturationExactness, SoftClipMatchesTheStepByStepReference)
{
    // The special values come first, then random inputs on both sides of the ±4 limit.
    std::vector<float> inputs = test::nastyFloats();
    test::FloatSource source(11);
    for (int i = 0; i < 20000; ++i)
        inputs.push_back(source.around(-5.0f, 5.0f));
    for (float v : inputs)
        ASSERT_TRUE(sameFloat(rationalSoftClip(v), test::ref::softClip(v))) << "v = " << describe(v);
}

TEST(SaturationExactness, EveryShapeMatchesTheStepByStepReference)
{
    // The same special values serve as x and as the drive, so awkward drives are crossed with
    // awkward inputs.
    const std::vector<float> nasty = test::nastyFloats();
    std::vector<float> amounts = nasty;
    // 1/64 is an exact binary fraction, so the sum does not drift and the loop ends on exactly 1.0
    // after 65 values.
    for (float a = 0.0f; a <= 1.0f; a += 1.0f / 64.0f)
        amounts.push_back(a);

    // Returning an AssertionResult keeps the ASSERT in the test body, where the first mismatch
    // ends the whole test. The message is only built on a mismatch, since the conditional
    // evaluates one branch.
    auto check = [&](float x, float amount, int type) {
        const float got = saturate(x, amount, type);
        const float want = test::ref::saturate(x, amount, type);
        return sameFloat(got, want) ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure()
                                          << "saturate(" << describe(x) << ", " << describe(amount) << ", " << type
                                          << ") = " << describe(got) << ", reference " << describe(want);
    };

    for (int type = -2; type <= 8; ++type)
        for (float x : nasty)
            for (float a : amounts)
                ASSERT_TRUE(check(x, a, type));

    test::FloatSource source(7);
    for (int i = 0; i < 200000; ++i) {
        const float x = source.around(-1.2f, 1.2f);
        // One draw in three may fall outside 0 to 1 and so exercise the bypass and the upper
        // limit; the rest stay within the working range.
        const float a = i % 3 == 0 ? source.around(-0.1f, 1.1f) : source.uniform(0.0f, 1.0f);
        ASSERT_TRUE(check(x, a, source.integer(-1, 7)));
    }
}

} // namespace
} // namespace vornelle
