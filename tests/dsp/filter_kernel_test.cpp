// Tests of the resonant state-variable filter kernel.
#include "filter_kernel.h"

#include "float_cases.h"
#include "reference_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vornelle {
namespace {

using test::describe;
using test::sameFloat;

using test::kInf;
using test::kNaN;

// ---------------------------------------------------------------- responses

TEST(FilterKernel, ImpulseResponseOfBothOutputs)
{
    // G = 0.5, resonance 0: k = 1.65.
    FilterState lowState, highState;
    // The expected values come from stepping low += G·band, high = x - k·band - low, band +=
    // G·high in that order. The impulse leaves band at 0.5, so the next low is 0.25 and high is
    // -0.825 - 0.25 = -1.075. Band then takes the unlimited -1.075 and becomes -0.0375, giving low
    // 0.25 - 0.01875 = 0.23125. Feeding back the limited -1 would make band 0 and leave low at
    // 0.25, so these numbers also pin the limit to the output alone.
    const float input[] = { 1.0f, 0.0f, 0.0f, 0.0f };
    const float lowExpected[] = { 0.0f, 0.25f, 0.23125f, 0.17015625f };
    const float highExpected[] = { 1.0f, -1.0f, -0.169375f, 0.0314531f };  // -1.075 limited to -1
    for (int n = 0; n < 4; ++n) {
        EXPECT_NEAR(processFilterSample(lowState, input[n], 0.5f, 0.0f, false), lowExpected[n], 1e-6f) << "n " << n;
        EXPECT_NEAR(processFilterSample(highState, input[n], 0.5f, 0.0f, true), highExpected[n], 1e-6f) << "n " << n;
    }
    // The rounded constants need the wider tolerance: the exact values after four samples are
    // about 0.17016 and -0.10646.
    EXPECT_NEAR(lowState.low, 0.170f, 5e-4f);
    EXPECT_NEAR(lowState.band, -0.106f, 5e-4f);
    // The state does not depend on which output is read.
    EXPECT_EQ(lowState.low, highState.low);
    EXPECT_EQ(lowState.band, highState.band);
}

// At rest under a constant input neither state may change, which forces high and band to 0 and
// therefore low to equal the input. The 0.5 step leaves room for the overshoot at k 0.925 below
// the output limit of 1.
TEST(FilterKernel, StepSettlesToUnityLowPassAndZeroHighPass)
{
    FilterState lowState, highState;
    float low = 0.0f, high = 0.0f;
    for (int n = 0; n < 2000; ++n) {
        low = processFilterSample(lowState, 0.5f, 0.3f, 0.5f, false);
        high = processFilterSample(highState, 0.5f, 0.3f, 0.5f, true);
    }
    EXPECT_NEAR(low, 0.5f, 1e-6f);
    EXPECT_NEAR(high, 0.0f, 1e-6f);
    EXPECT_NEAR(lowState.low, 0.5f, 1e-6f);
    EXPECT_NEAR(lowState.band, 0.0f, 1e-6f);
}

TEST(FilterKernel, HighPassGainAtNyquistIsFourOverTheDenominator)
{
    // 4 / (4 - 2·k·G - G²) with k = 1.65, G = 0.2: 4 / 3.30.
    FilterState state;
    // The alternating input is a tone at half the sample rate. Its amplitude of 0.1 gives a peak
    // near 0.121, well inside the output limit, so the linear gain is what gets measured. Samples
    // up to 3000 are ignored to let the start-up transient die away.
    float peak = 0.0f;
    for (int n = 0; n < 4000; ++n) {
        const float y = processFilterSample(state, n % 2 == 0 ? 0.1f : -0.1f, 0.2f, 0.0f, true);
        if (n > 3000)
            peak = std::fmax(peak, std::fabs(y));
    }
    EXPECT_NEAR(peak / 0.1f, 4.0f / 3.3f, 1e-4f);
}

// One starting state with the input and resonance applied to it; the coefficient is fixed at 0 by
// the test.
struct FrozenCase {
    FilterState state;
    float x;
    float resonance;
};

TEST(FilterKernel, ZeroCoefficientFreezesTheState)
{
    const FrozenCase cases[] = {
        { { 0.4f, -0.3f }, 0.2f, 0.0f },
        { { -1.5f, 1.2f }, -0.7f, 1.0f },
        { { 0.0f, 0.0f }, 1.0f, 0.5f },
    };
    for (const auto& c : cases) {
        FilterState low = c.state, high = c.state;
        const float k = 1.65f - 1.45f * c.resonance;
        EXPECT_EQ(processFilterSample(low, c.x, 0.0f, c.resonance, false), sanitize(c.state.low));
        // The comparison is exact, so the grouping of the subtractions matters: subtracting low
        // first could round differently.
        EXPECT_EQ(processFilterSample(high, c.x, 0.0f, c.resonance, true),
                  sanitize((c.x - k * c.state.band) - c.state.low));
        EXPECT_EQ(low.low, c.state.low);
        EXPECT_EQ(low.band, c.state.band);
        EXPECT_EQ(high.low, c.state.low);
        EXPECT_EQ(high.band, c.state.band);
    }
}

// ---------------------------------------------------------------- limits

TEST(FilterKernel, CoefficientIsLimitedToZeroAndTheCeiling)
{
    // Each out-of-range coefficient is paired with the in-range one it must match. Running both
    // from equal states checks the output and the state left behind, without needing expected
    // numbers.
    const struct {
        float g;
        float actsAs;
    } cases[] = { { 0.9f, 0.72f }, { 50.0f, 0.72f }, { kInf, 0.72f }, { -0.1f, 0.0f }, { -kInf, 0.0f } };
    for (const auto& c : cases) {
        for (bool highPass : { false, true }) {
            FilterState a { 0.3f, -0.2f }, b { 0.3f, -0.2f };
            const float got = processFilterSample(a, 0.6f, c.g, 0.4f, highPass);
            const float want = processFilterSample(b, 0.6f, c.actsAs, 0.4f, highPass);
            EXPECT_TRUE(sameFloat(got, want)) << "g " << c.g;
            EXPECT_TRUE(sameFloat(a.low, b.low) && sameFloat(a.band, b.band)) << "g " << c.g;
        }
    }
}

TEST(FilterKernel, DampingIsLimitedToItsRange)
{
    // With G = 0, low = 0 and band = 0.5, the high-pass output of a zero input is -k/2,
    // which shows the damping directly.
    const struct {
        // The unlimited damping is 1.65 - 1.45·resonance. Resonance 1.2 gives -0.09, raised to
        // 0.05, and resonance -1 gives 3.10, lowered to 1.95. The largest output is 0.975, so the
        // output limit cannot mask a wrong damping.
        float resonance;
        float k;
    } cases[] = {
        { 0.0f, 1.65f }, { 1.0f, 0.2f }, { 0.5f, 0.925f },
        { 1.2f, 0.05f }, { 100.0f, 0.05f }, { kInf, 0.05f },
        { -1.0f, 1.95f }, { -100.0f, 1.95f }, { -kInf, 1.95f },
    };
    for (const auto& c : cases) {
        FilterState state { 0.0f, 0.5f };
        EXPECT_NEAR(processFilterSample(state, 0.0f, 0.0f, c.resonance, true), -0.5f * c.k, 1e-6f)
            << "resonance " << c.resonance;
    }
}

// Infinity must count as 0 and not as a very large sample, so the twin filter is fed 0 and must
// end in the same state.
TEST(FilterKernel, NonFiniteInputIsFilteredAsZero)
{
    for (float x : { kNaN, kInf, -kInf }) {
        for (bool highPass : { false, true }) {
            FilterState a { 0.25f, -0.4f }, b { 0.25f, -0.4f };
            EXPECT_TRUE(sameFloat(processFilterSample(a, x, 0.3f, 0.7f, highPass),
                                  processFilterSample(b, 0.0f, 0.3f, 0.7f, highPass)));
            EXPECT_TRUE(sameFloat(a.low, b.low) && sameFloat(a.band, b.band));
        }
    }
}

// ---------------------------------------------------------------- recovery

TEST(FilterKernel, PoisonedLowClearsInOneCall)
{
    // State (NaN, 0.3), x 0.2, G 0.5, resonance 0.5 (k 0.925).
    FilterState state { kNaN, 0.3f };
    // The updated low is NaN and is replaced by 0 before high is formed: 0.2 - 0.925·0.3 =
    // -0.0775. Band then becomes 0.3 - 0.03875 = 0.26125, so a bad low does not spread into band.
    const float high = processFilterSample(state, 0.2f, 0.5f, 0.5f, true);
    EXPECT_EQ(state.low, 0.0f);
    EXPECT_NEAR(state.band, 0.26125f, 1e-6f);
    EXPECT_NEAR(high, -0.0775f, 1e-6f);

    // An infinite low goes to 0 and is not clamped to the state limit of 2, so the low-pass output
    // is silent in the same call.
    FilterState lowPass { kInf, 0.3f };
    EXPECT_EQ(processFilterSample(lowPass, 0.2f, 0.5f, 0.5f, false), 0.0f);
    EXPECT_EQ(lowPass.low, 0.0f);
}

TEST(FilterKernel, PoisonedBandGivesRestAndSilenceInOneCall)
{
    const FilterState poisoned[] = { { 0.1f, kInf }, { 0.1f, -kInf }, { -0.5f, kNaN }, { kNaN, kNaN }, { kInf, kInf } };
    for (const auto& start : poisoned) {
        // G = 0 is included because it does not freeze the state here: zero times infinity or NaN
        // is NaN, so low is poisoned through the update and must be cleared too, even when it
        // started at 0.1.
        for (float g : { 0.0f, 0.5f, 0.72f }) {
            for (bool highPass : { false, true }) {
                FilterState state = start;
                EXPECT_EQ(processFilterSample(state, 0.4f, g, 0.5f, highPass), 0.0f)
                    << describe(start.low) << ", " << describe(start.band) << " g " << g;
                EXPECT_EQ(state.low, 0.0f);
                EXPECT_EQ(state.band, 0.0f);
            }
        }
    }
}

// ---------------------------------------------------------------- stability

TEST(FilterKernel, SmallSignalResponseDecaysAtEveryCoefficientAndResonance)
{
    // Small enough that no limit binds: the linear loop alone must die away, from the
    // slowest setting (G 0.01, k 0.05: a time constant of 4000 samples) to the fastest.
    // A loop that is unstable, or merely undamped, never gets there: the limits hold it
    // ringing.
    const float coefficients[] = { 0.01f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.72f };
    // The outer values drive the damping to both limits: -0.3 would give 2.085 and is held at
    // 1.95, and 1.2 is held at 0.05. The hardest corner for stability is G 0.72 with k 1.95, where
    // 4 - 2·k·G - G² is still positive, at about 0.67.
    const float resonances[] = { -0.3f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.1f, 1.2f };
    for (float g : coefficients) {
        for (float res : resonances) {
            for (bool highPass : { false, true }) {
                FilterState state;
                float peak = 0.0f;
                int n = 0;
                // At the slowest setting band starts near 1e-4 and needs about 18 time constants
                // to reach 1e-12, roughly 74000 samples, so the cap leaves ample margin. Reaching
                // the cap means the loop did not decay.
                for (; n < 200000; ++n) {
                    const float y = processFilterSample(state, n == 0 ? 0.01f : 0.0f, g, res, highPass);
                    ASSERT_TRUE(std::isfinite(y));
                    peak = std::fmax(peak, std::fabs(y));
                    if (n > 0 && std::fabs(state.low) + std::fabs(state.band) < 1e-12f)
                        break;
                }
                EXPECT_GT(peak, 0.0f);
                EXPECT_LT(n, 200000) << "g " << g << " resonance " << res << (highPass ? " HP" : " LP");
            }
        }
    }
}

TEST(FilterKernel, FullScaleSineAtCutoffClipsTheBandAtTwo)
{
    const double fs = 44100.0, fc = 1000.0, pi = 3.14159265358979;
    // G comes to about 0.142, below the ceiling of 0.72, so the filter really is tuned to the
    // sine. At resonance 1 the damping is 0.2 and the unlimited band would build up to about 1/k =
    // 5, which guarantees that the limit of 2 is reached.
    const float g = static_cast<float>(2.0 * std::sin(pi * fc / fs));
    for (bool highPass : { false, true }) {
        FilterState state;
        float bandPeak = 0.0f;
        for (int n = 0; n < 20000; ++n) {
            const float x = static_cast<float>(std::sin(2.0 * pi * fc * n / fs));
            const float y = processFilterSample(state, x, g, 1.0f, highPass);
            ASSERT_LE(std::fabs(y), 1.0f);
            ASSERT_LE(std::fabs(state.low), 2.0f);
            ASSERT_LE(std::fabs(state.band), 2.0f);
            bandPeak = std::fmax(bandPeak, std::fabs(state.band));
        }
        // Exact equality holds because a clamped band takes the limit value itself.
        EXPECT_EQ(bandPeak, 2.0f);
    }
}

TEST(FilterKernel, StaysInsideItsLimitsUnderHostileInput)
{
    test::FloatSource source(3);
    FilterState state;
    for (int n = 0; n < 200000; ++n) {
        // Coefficient and resonance change on every sample, and their ranges extend past the
        // kernel's own limits. Both outputs are read in turn from one state, which carries on from
        // call to call.
        const float y = processFilterSample(state, source.around(-1.5f, 1.5f), source.around(0.0f, 0.8f),
                                            source.around(-0.5f, 1.5f), n % 2 == 0);
        ASSERT_TRUE(std::isfinite(y) && std::fabs(y) <= 1.0f) << describe(y);
        ASSERT_TRUE(std::isfinite(state.low) && std::fabs(state.low) <= 2.0f);
        ASSERT_TRUE(std::isfinite(state.band) && std::fabs(state.band) <= 2.0f);
    }
}

// ---------------------------------------------------------------- bit exactness

TEST(FilterKernelExactness, MatchesTheStepByStepReference)
{
    const std::vector<float> nasty = test::nastyFloats();
    test::FloatSource source(5);
    // Each argument is drawn separately, so awkward values meet ordinary ones within a single
    // call.
    auto pick = [&](float lo, float hi) { return source.integer(0, 3) == 0 ? source.anyOf(nasty) : source.uniform(lo, hi); };

    for (int i = 0; i < 300000; ++i) {
        // Every pass starts from a fresh arbitrary state, which reaches combinations that a
        // continuous run might not. The start is kept unmodified so that a failure can print it.
        const FilterState start { pick(-2.0f, 2.0f), pick(-2.0f, 2.0f) };
        const float x = pick(-1.2f, 1.2f);
        const float g = pick(0.0f, 0.72f);
        const float res = pick(-0.2f, 1.2f);
        const bool highPass = (i & 1) != 0;

        FilterState state = start;
        test::ref::Svf refState { start.low, start.band };
        const float got = processFilterSample(state, x, g, res, highPass);
        const float want = test::ref::filter(refState, x, g, res, highPass);
        // The states are compared as well, since an error in band may not reach the low-pass
        // output until the next call.
        ASSERT_TRUE(sameFloat(got, want) && sameFloat(state.low, refState.low) && sameFloat(state.band, refState.band))
            << "state (" << describe(start.low) << ", " << describe(start.band) << ") x " << describe(x) << " g "
            << describe(g) << " res " << describe(res) << (highPass ? " HP" : " LP") << ": got " << describe(got)
            << ", reference " << describe(want);
    }
}

TEST(FilterKernelExactness, LongRunsMatchTheReference)
{
    // Runs of many samples, so that states evolve through the clamps as in real use.
    test::FloatSource source(9);
    for (int run = 0; run < 200; ++run) {
        // The ranges overshoot slightly so that some runs have G held at 0.72 and damping held at
        // 0.05 or 1.95. Settings stay constant within a run, and only the input varies.
        const float g = source.uniform(0.0f, 0.75f);
        const float res = source.uniform(-0.3f, 1.3f);
        const bool highPass = (run & 1) != 0;
        FilterState state;
        test::ref::Svf refState;
        for (int n = 0; n < 2000; ++n) {
            const float x = source.around(-1.0f, 1.0f);
            ASSERT_TRUE(sameFloat(processFilterSample(state, x, g, res, highPass),
                                  test::ref::filter(refState, x, g, res, highPass)))
                << "run " << run << " sample " << n;
            ASSERT_TRUE(sameFloat(state.low, refState.low) && sameFloat(state.band, refState.band));
        }
    }
}

} // namespace
} // namespace vornelle
