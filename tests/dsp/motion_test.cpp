// Tests of the motion modulator: rate, triangle, targets and the phase carried between blocks.
#include "motion.h"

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

// The plain loop the wrap must reproduce wherever it ends in a sane number of steps.
float wrapBySubtraction(float phase)
{
    // A phase of exactly 2π becomes 0, and a NaN fails the comparison and is returned as it is.
    // Infinity would loop for ever, as would a phase so large that subtracting 2π rounds back to
    // the same float, so callers must pass ordinary values only.
    while (phase >= kTwoPi)
        phase -= kTwoPi;
    return phase;
}

// ---------------------------------------------------------------- rate and triangle

TEST(MotionRate, FollowsTheExponentialLawAcrossTime)
{
    // The law is 0.04 · 175^((time + 1) / 2) Hz. Time -1 gives 0.04, time 1 gives 7, and time 0
    // gives their geometric mean, 0.04 · √175, about 0.529.
    const float fs = 44100.0f;
    const struct {
        float time;
        double hz;
    } cases[] = { { -1.0f, 0.04 }, { 0.0f, 0.04 * std::sqrt(175.0) }, { 1.0f, 7.0 } };
    for (const auto& c : cases) {
        const MotionBlock block = setupMotionBlock(opaque(c.time), 1.0f, fs, 0.0f);
        // The increment is in radians per sample, so the expected rate is multiplied by 2π and
        // divided by the sample rate. The tolerance is relative, because the slowest and fastest
        // increments differ by a factor of 175.
        EXPECT_NEAR(block.lfoIncrement, c.hz * 2.0 * 3.14159265358979 / fs, 1e-6 * block.lfoIncrement)
            << "time " << c.time;
    }
    // The middle setting is about half a hertz.
    const MotionBlock middle = setupMotionBlock(opaque(0.0f), 1.0f, fs, 0.0f);
    // Turns the increment back into hertz, so the figure can be read directly.
    EXPECT_NEAR(middle.lfoIncrement * fs / (2.0 * 3.14159265358979), 0.529, 5e-4);
}

TEST(MotionRate, TopRateAt44100IsOneCycleEvery6300Samples)
{
    // 44100 / 7 = 6300 samples in a cycle, which puts the quarter, half and full cycle on whole
    // frame numbers.
    const MotionBlock block = setupMotionBlock(opaque(1.0f), 1.0f, opaque(44100.0f), 0.0f);
    // Exact equality needs the same order of rounding: the rate times 2π first, then the division
    // by the sample rate.
    EXPECT_EQ(block.lfoIncrement, (7.0f * kTwoPi) / 44100.0f);
    // Frame 0 is the minimum, frame 3150 the maximum, frame 6300 the minimum again, and frame 1575
    // the zero crossing halfway up.
    EXPECT_FLOAT_EQ(modValueAt(block, 0), -1.0f);
    EXPECT_NEAR(modValueAt(block, 3150), 1.0f, 1e-3f);
    EXPECT_NEAR(modValueAt(block, 6300), -1.0f, 1e-3f);
    EXPECT_NEAR(modValueAt(block, 1575), 0.0f, 1e-3f);
}

TEST(MotionRate, TimeBeyondItsRangeActsAsItsEnds)
{
    // Time 5 maps to (5 + 1) / 2 = 3, which is limited to 1, the same position as time 1. Likewise
    // -3 maps to -1 and is limited to 0.
    EXPECT_EQ(setupMotionBlock(opaque(5.0f), 1.0f, 48000.0f, 0.0f).lfoIncrement,
              setupMotionBlock(opaque(1.0f), 1.0f, 48000.0f, 0.0f).lfoIncrement);
    EXPECT_EQ(setupMotionBlock(opaque(-3.0f), 1.0f, 48000.0f, 0.0f).lfoIncrement,
              setupMotionBlock(opaque(-1.0f), 1.0f, 48000.0f, 0.0f).lfoIncrement);
}

TEST(MotionDepth, ActiveOnlyAboveTheThreshold)
{
    // The comparison is strict: 0.0001f itself is inactive and the very next float is active. The
    // sign is negative only for motion below zero, so -0.0 and NaN both expect +1.
    const struct {
        float motion;
        bool active;
        float sign;
    } cases[] = {
        { 0.0f, false, 1.0f }, { -0.0f, false, 1.0f }, { 0.0001f, false, 1.0f }, { -0.0001f, false, -1.0f },
        { test::up(0.0001f), true, 1.0f }, { -test::up(0.0001f), true, -1.0f }, { 1.0f, true, 1.0f },
        { -1.0f, true, -1.0f }, { kNaN, false, 1.0f },
    };
    for (const auto& c : cases) {
        const MotionBlock block = setupMotionBlock(0.0f, c.motion, 44100.0f, 0.0f);
        EXPECT_EQ(block.active, c.active) << "motion " << describe(c.motion);
        EXPECT_EQ(block.motionSign, c.sign) << "motion " << describe(c.motion);
    }
}

TEST(MotionTriangle, StartsAtTheMinimumAndFollowsMotionsSign)
{
    // At phase 0 the triangle is -1, and the result is -1 times motion. Multiplying by 1 or -1 is
    // exact, so the values can be compared with ==.
    const struct {
        float motion;
        float firstValue;
    } cases[] = { { 1.0f, -1.0f }, { -1.0f, 1.0f }, { 0.5f, -0.5f }, { -0.25f, 0.25f } };
    for (const auto& c : cases)
        EXPECT_EQ(modValueAt(setupMotionBlock(0.3f, c.motion, 44100.0f, 0.0f), 0), c.firstValue) << c.motion;
}

TEST(MotionTriangle, ShapeOverOneCycle)
{
    // Half of the same float constant the code uses, so these phases land on the corners of the
    // triangle as closely as float allows.
    const float pi = kTwoPi / 2.0f;
    // The triangle rises over the first half of the cycle and falls over the second. Phase π/4 is
    // an eighth of a cycle, so 4 · 0.125 - 1 = -0.5; just below 2π the value is back near -1.
    const struct {
        float phase;
        float value;
    } cases[] = {
        { 0.0f, -1.0f }, { pi / 2.0f, 0.0f }, { pi, 1.0f }, { 1.5f * pi, 0.0f }, { pi / 4.0f, -0.5f },
        { test::down(kTwoPi), -1.0f },
    };
    for (float motion : { 1.0f, -1.0f, 0.4f }) {
        for (const auto& c : cases) {
            // Only frame 0 is read, so the phase under test is the start phase alone and the rate
            // doesn't matter.
            const MotionBlock block = setupMotionBlock(0.0f, motion, 44100.0f, c.phase);
            EXPECT_NEAR(modValueAt(block, 0), c.value * motion, 2e-6f) << "phase " << c.phase << " motion " << motion;
        }
    }
}

// ---------------------------------------------------------------- targets

struct TargetCase {
    // Printed when a check fails, to identify the row.
    const char* what;
    MotionTargets base;
    float modValue;
    // Filled by position in the table, in the order highpass coefficient, lowpass coefficient,
    // drive, width.
    ModulatedValues expected;
};

TEST(MotionTargets, EachTargetFollowsItsRuleAndClamps)
{
    // The ratio at full swing, 2.25 octaves. A positive swing multiplies the highpass coefficient
    // and divides the lowpass one, so the two filters move in opposite directions.
    const float up = std::pow(2.0f, 2.25f);  // about 4.76
    // Both filters count as on unless a row says otherwise, which keeps the off flags out of most
    // rows.
    auto targets = [](int target, float hp, float lp, float drive, float wide, bool hpOff = false, bool lpOff = false) {
        MotionTargets t;
        t.hpCoeff = hp;
        t.lpCoeff = lp;
        t.drive = drive;
        t.wide = wide;
        t.hpOff = hpOff;
        t.lpOff = lpOff;
        t.targetIndex = target;
        return t;
    };
    // Some rows traced: 0.5 · 4.76 = 2.38 is capped at 0.72; drive 0.8 + 0.55 · 0.9 = 1.295 is
    // capped at 1; width 0 + 0.65 · 0.5 = 0.325. A filter that is off keeps its base coefficient,
    // even a nonzero one such as 0.3, and indices 5 and -1 change nothing.
    const TargetCase cases[] = {
        { "filters up", targets(0, 0.1f, 0.4f, 0.2f, 0.3f), 1.0f, { 0.1f * up, 0.4f / up, 0.2f, 0.3f } },
        { "filters down", targets(0, 0.1f, 0.1f, 0.2f, 0.3f), -1.0f, { 0.1f / up, 0.1f * up, 0.2f, 0.3f } },
        { "filters at zero swing", targets(0, 0.1f, 0.4f, 0.2f, 0.3f), 0.0f, { 0.1f, 0.4f, 0.2f, 0.3f } },
        { "hp capped at the ceiling", targets(0, 0.5f, 0.5f, 0.0f, 0.0f), 1.0f, { 0.72f, 0.5f / up, 0.0f, 0.0f } },
        { "lp capped at the ceiling", targets(0, 0.5f, 0.5f, 0.0f, 0.0f), -1.0f, { 0.5f / up, 0.72f, 0.0f, 0.0f } },
        { "filters, hp off", targets(0, 0.3f, 0.4f, 0.0f, 0.0f, true), 1.0f, { 0.3f, 0.4f / up, 0.0f, 0.0f } },
        { "filters, lp off", targets(0, 0.1f, 0.4f, 0.0f, 0.0f, false, true), 1.0f, { 0.1f * up, 0.4f, 0.0f, 0.0f } },
        { "filters, both off", targets(0, 0.0f, 0.0f, 0.0f, 0.0f, true, true), 1.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "hp alone", targets(1, 0.1f, 0.4f, 0.2f, 0.3f), 1.0f, { 0.1f * up, 0.4f, 0.2f, 0.3f } },
        { "hp alone, hp off", targets(1, 0.0f, 0.4f, 0.2f, 0.3f, true), 1.0f, { 0.0f, 0.4f, 0.2f, 0.3f } },
        { "lp alone", targets(2, 0.1f, 0.4f, 0.2f, 0.3f), 1.0f, { 0.1f, 0.4f / up, 0.2f, 0.3f } },
        { "lp alone, lp off", targets(2, 0.1f, 0.0f, 0.2f, 0.3f, false, true), -1.0f, { 0.1f, 0.0f, 0.2f, 0.3f } },
        { "drive up", targets(3, 0.1f, 0.4f, 0.0f, 0.3f), 1.0f, { 0.1f, 0.4f, 0.55f, 0.3f } },
        { "drive floored at 0", targets(3, 0.1f, 0.4f, 0.0f, 0.3f), -1.0f, { 0.1f, 0.4f, 0.0f, 0.3f } },
        { "drive capped at 1", targets(3, 0.1f, 0.4f, 0.8f, 0.3f), 0.9f, { 0.1f, 0.4f, 1.0f, 0.3f } },
        { "width up", targets(4, 0.1f, 0.4f, 0.2f, 0.0f), 0.5f, { 0.1f, 0.4f, 0.2f, 0.325f } },
        { "width floored at 0", targets(4, 0.1f, 0.4f, 0.2f, 0.0f), -1.0f, { 0.1f, 0.4f, 0.2f, 0.0f } },
        { "width capped at 1", targets(4, 0.1f, 0.4f, 0.2f, 0.9f), 1.0f, { 0.1f, 0.4f, 0.2f, 1.0f } },
        { "no such target", targets(5, 0.1f, 0.4f, 0.2f, 0.3f), 1.0f, { 0.1f, 0.4f, 0.2f, 0.3f } },
        { "negative target", targets(-1, 0.1f, 0.4f, 0.2f, 0.3f), 1.0f, { 0.1f, 0.4f, 0.2f, 0.3f } },
    };
    // opaque() keeps the compiler from folding the power at compile time. The small tolerance
    // covers expected values that are computed here in a different way.
    for (const auto& c : cases) {
        const ModulatedValues got = applyMotion(c.base, opaque(c.modValue));
        EXPECT_NEAR(got.hpCoeff, c.expected.hpCoeff, 1e-6f) << c.what;
        EXPECT_NEAR(got.lpCoeff, c.expected.lpCoeff, 1e-6f) << c.what;
        EXPECT_NEAR(got.drive, c.expected.drive, 1e-6f) << c.what;
        EXPECT_NEAR(got.width, c.expected.width, 1e-6f) << c.what;
    }
}

TEST(MotionTargets, OnlyTheSelectedTargetMovesAndTheRestPassBitForBit)
{
    // The base values are chosen so that the swing of 0.77 visibly moves each one: about 0.41 and
    // 0.20 for the coefficients, 0.76 for drive and 1 for width. A base already at its limit could
    // stay put and hide a missing change.
    MotionTargets base;
    base.hpCoeff = 0.123456f;
    base.lpCoeff = 0.654321f;
    base.drive = 0.3333f;
    base.wide = 0.7777f;
    // Runs past both ends of the valid indices 0 to 4, where nothing may move.
    for (int target = -1; target <= 6; ++target) {
        base.targetIndex = target;
        const ModulatedValues got = applyMotion(base, 0.77f);
        const bool movesHp = target == 0 || target == 1, movesLp = target == 0 || target == 2;
        // Comparing two booleans checks both directions at once: a selected value must change and
        // any other must stay exactly equal.
        EXPECT_EQ(got.hpCoeff == base.hpCoeff, !movesHp) << target;
        EXPECT_EQ(got.lpCoeff == base.lpCoeff, !movesLp) << target;
        EXPECT_EQ(got.drive == base.drive, target != 3) << target;
        EXPECT_EQ(got.width == base.wide, target != 4) << target;
    }
}

// ---------------------------------------------------------------- phase across blocks

TEST(MotionPhase, BlockEndMovesByNIncrementsWrapped)
{
    // The increment is about 0.000997, so 512 samples add about 0.511 to 6.0. The sum 6.511 passes
    // 2π and wraps to about 0.227.
    const MotionBlock block = setupMotionBlock(1.0f, 1.0f, 44100.0f, 6.0f);
    const float moved = endMotionBlock(block, 512);
    // The product is rounded before the start phase is added. Adding the increment sample by
    // sample would round differently and fail this exact check.
    EXPECT_EQ(moved, wrapBySubtraction(512.0f * block.lfoIncrement + 6.0f));
    EXPECT_LT(moved, 6.0f);  // it did wrap
    // A second check done in double, which doesn't depend on float subtraction being right.
    EXPECT_NEAR(moved, std::fmod(6.0 + 512.0 * block.lfoIncrement, 2.0 * 3.14159265358979), 1e-5);
}

TEST(MotionPhase, SmallBlocksFollowTheSameWaveAsOneLongBlock)
{
    // The phase is carried across a boundary as start + N·increment rounded to float, and
    // wrapped by subtracting 2π, so the wave runs on without a jump; the values are equal
    // to float rounding of the phase (about 1e-6 of a cycle), not bit for bit.
    const int sizes[] = { 1, 7, 64, 100, 512, 3, 1024, 4096, 33, 2000 };
    // The sizes add up to 7840 samples. At the top rate and 44100 Hz that is about 1.24 cycles, so
    // the carried phase wraps; at the slowest rate it covers only a small part of the first rise.
    for (float time : { -1.0f, 0.0f, 0.6f, 1.0f }) {
        for (float fs : { 22050.0f, 44100.0f, 96000.0f }) {
            const MotionBlock whole = setupMotionBlock(time, 0.8f, fs, 0.0f);
            float phase = 0.0f;
            int offset = 0;
            float worst = 0.0f;
            for (int size : sizes) {
                // Each part starts from the phase the previous one ended with, while the long
                // block keeps start 0 and is read at the running offset.
                const MotionBlock part = setupMotionBlock(time, 0.8f, fs, phase);
                for (int n = 0; n < size; ++n)
                    worst = std::fmax(worst, std::fabs(modValueAt(part, n) - modValueAt(whole, offset + n)));
                phase = endMotionBlock(part, size);
                // The returned phase is the next block's start, so it has to lie in [0, 2π) before
                // the loop goes on.
                ASSERT_GE(phase, 0.0f);
                ASSERT_LT(phase, kTwoPi);
                offset += size;
            }
            EXPECT_LT(worst, 2e-5f) << "time " << time << " fs " << fs;
        }
    }
}

TEST(MotionPhase, WrapEqualsRepeatedSubtractionForOrdinaryPhases)
{
    // Covers both sides of 2π, exact multiples and a phase just under the cap on wraps. -0.0 must
    // come back as -0.0, because the comparison is by bits.
    std::vector<float> phases { 0.0f, -0.0f, 1.0f, test::down(kTwoPi), kTwoPi, test::up(kTwoPi), 2.0f * kTwoPi,
                                3.0f * kTwoPi + 0.1f, 100.0f * kTwoPi + 0.3f, 1000.0f * kTwoPi + 1.0f,
                                static_cast<float>(kMaxPhaseWraps) * kTwoPi - 0.01f };
    // The factor 0.999 keeps the random phases below the cap, where the plain loop and the wrap
    // must agree.
    test::FloatSource source(21);
    for (int i = 0; i < 20000; ++i)
        phases.push_back(source.uniform(0.0f, static_cast<float>(kMaxPhaseWraps) * kTwoPi * 0.999f));
    for (float p : phases)
        ASSERT_TRUE(sameFloat(wrapPhase(p), wrapBySubtraction(p))) << describe(p);
}

TEST(MotionPhase, WrapAlwaysEndsInRangeForAbsurdPhases)
{
    // From 1.5e8 upwards neighbouring floats are at least 16 apart, so subtracting 2π changes
    // nothing and a plain loop would hang. For -1e-30, adding 2π once rounds to 2π itself, which
    // is already outside the half-open range.
    const float huge[] = {
        static_cast<float>(kMaxPhaseWraps + 1) * kTwoPi + 0.5f, 1e5f, 1e7f, 1e8f, 1.5e8f, 3e9f, 1e30f,
        std::numeric_limits<float>::max(), kInf, -kInf, kNaN, -kNaN, -1.0f, -kTwoPi, -1e-30f,
        -std::numeric_limits<float>::denorm_min(), -1e30f, -std::numeric_limits<float>::max(),
    };
    for (float p : huge) {
        const float w = wrapPhase(p);
        // Written so that a NaN result fails, since every comparison with NaN is false.
        EXPECT_TRUE(w >= 0.0f && w < kTwoPi) << describe(p) << " -> " << describe(w);
        if (std::isfinite(p) && p > 0.0f) {
            // Where the plain loop would (eventually) stop, the result stays a faithful
            // remainder, off by no more than the rounding the first steps accumulated.
            const double exact = std::fmod(static_cast<double>(p), static_cast<double>(kTwoPi));
            // The allowance grows with the gap between floats at p. At 1e5 that gap is 0.0078125,
            // and each of the counted steps may lose up to that much.
            const double slack = (kMaxPhaseWraps + 1.0) * (std::nextafter(p, kInf) - p) + 1e-6;
            const double distance = std::fabs(w - exact);
            // Measures the distance round the circle: a result of 0.01 against an exact remainder
            // of 6.27 is about 0.023 off, not 6.26.
            EXPECT_LE(std::fmin(distance, kTwoPi - distance), slack) << describe(p);
        }
    }
    // A phase that isn't finite restarts the wave at 0, so one bad value can't stay in the carried
    // phase.
    EXPECT_EQ(wrapPhase(kNaN), 0.0f);
    EXPECT_EQ(wrapPhase(kInf), 0.0f);
    EXPECT_EQ(wrapPhase(-kInf), 0.0f);
}

TEST(MotionPhase, AbsurdSampleRatesStillEndTheBlockInRange)
{
    // A zero or tiny rate makes the increment infinite or enormous, a NaN rate makes it NaN, and a
    // negative rate makes the phase run backwards. The carried phase has to stay in range in every
    // case.
    const float rates[] = { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1e-40f, 1e-30f, 1e-3f,
                            1e30f, std::numeric_limits<float>::max(), kInf, kNaN, -44100.0f };
    // The largest int isn't representable in float and becomes 2^31, which gives the biggest
    // products the block end can meet.
    const int lengths[] = { 1, 512, 1 << 20, std::numeric_limits<int>::max() };
    for (float fs : rates) {
        for (float time : { -1.0f, 1.0f, kNaN }) {
            for (float start : { 0.0f, 3.0f, kNaN }) {
                const MotionBlock block = setupMotionBlock(time, 1.0f, fs, start);
                for (int n : lengths) {
                    const float phase = endMotionBlock(block, n);
                    EXPECT_TRUE(phase >= 0.0f && phase < kTwoPi)
                        << "fs " << describe(fs) << " time " << time << " start " << start << " n " << n;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- bit exactness

TEST(MotionExactness, MatchesTheStepByStepReference)
{
    test::FloatSource source(13);
    // 44100.5 is there so that the arithmetic is also tested with a rate that isn't a whole
    // number.
    const float rates[] = { 8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 44100.5f };
    for (int i = 0; i < 5000; ++i) {
        // The range goes a little past ±1, so the limits on time are exercised as well as the
        // nasty values around() mixes in.
        const float time = source.around(-1.2f, 1.2f);
        const float motion = source.around(-1.0f, 1.0f);
        const float fs = source.anyOf({ std::begin(rates), std::end(rates) });
        // Four starts in five lie within one cycle, as a carried phase does. Every fifth may be
        // negative, huge or not finite.
        const float start = i % 5 == 0 ? source.around(0.0f, kTwoPi) : source.uniform(0.0f, kTwoPi);

        const MotionBlock block = setupMotionBlock(time, motion, fs, start);
        const test::ref::Lfo lfo = test::ref::lfoSetup(time, motion, fs, start);
        // The setup is checked field by field before any sample, so a failure points to the first
        // stage that went wrong.
        ASSERT_TRUE(sameFloat(block.lfoIncrement, lfo.increment)) << "time " << describe(time) << " fs " << fs;
        ASSERT_EQ(block.active, lfo.active);
        ASSERT_TRUE(sameFloat(block.motionDepth, lfo.depth));
        ASSERT_TRUE(sameFloat(block.motionSign, lfo.sign));

        MotionTargets base;
        base.hpCoeff = source.around(0.0f, 0.72f);
        base.lpCoeff = source.around(0.0f, 0.72f);
        base.drive = source.around(0.0f, 1.0f);
        base.wide = source.around(0.0f, 1.0f);
        // True for one draw in four, so each filter is on in most rounds but the off case is still
        // common.
        base.hpOff = source.integer(0, 3) == 0;
        base.lpOff = source.integer(0, 3) == 0;
        base.targetIndex = source.integer(-1, 5);

        for (int k = 0; k < 20; ++k) {
            // Frames 0 to 9 are always checked, then ten random ones up to 65536, where rounding
            // in the product of frame and increment matters most.
            const int n = k < 10 ? k : source.integer(0, 1 << 16);
            const float value = modValueAt(block, n);
            ASSERT_TRUE(sameFloat(value, test::ref::lfoValue(lfo, n))) << "n " << n << " start " << describe(start);
            // Both sides get the same modulator value, so a mismatch below comes from applying the
            // target and not from the triangle.
            const ModulatedValues got = applyMotion(base, value);
            const test::ref::Modulated want = test::ref::lfoApply(base.hpCoeff, base.lpCoeff, base.drive, base.wide,
                                                                  base.hpOff, base.lpOff, base.targetIndex, value);
            ASSERT_TRUE(sameFloat(got.hpCoeff, want.hp) && sameFloat(got.lpCoeff, want.lp)
                        && sameFloat(got.drive, want.drive) && sameFloat(got.width, want.width))
                << "target " << base.targetIndex << " modValue " << describe(value);
        }
        // Compare the block end only where the plain loop ends in a sane number of steps.
        if (std::isfinite(start) && (start < 0.0f || start > 1000.0f))
            continue;
        // Starts that are finite and negative are skipped because the reference loop leaves them
        // negative, while the wrap must end in range. Starts that aren't finite do get here, since
        // both sides then return 0. With a start up to 1000 and at most about 360 radians added,
        // the loop needs no more than a few hundred steps.
        const int length = source.integer(1, 1 << 16);
        ASSERT_TRUE(sameFloat(endMotionBlock(block, length), test::ref::lfoAdvance(lfo, length)))
            << "length " << length << " increment " << describe(block.lfoIncrement);
    }
}

} // namespace
} // namespace vornelle
