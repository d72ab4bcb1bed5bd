// Tests of the block processor's chain: guards, band switching, mix, width, modulation, state.
#include "chain.h"

#include "motion.h"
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
using test::sameFloat;

using test::kInf;
using test::kNaN;

// The parameter defaults: both filters off, no drive, no motion, fully wet.
BlockParameters defaults()
{
    // Zero-initialising already gives 0 dB, no drive, no width, no motion and a high-pass that is
    // off. The low-pass cutoff and the mix cannot stay at zero: a cutoff of 0 would close the band
    // and silence everything, and a mix of 0 would return the dry input.
    BlockParameters p {};
    p.lpFreq = 22000.0f;
    p.mix = 1.0f;
    return p;
}

// Equal seeds and lengths give equal samples, and the tests rely on that to feed two renders the
// same input without passing buffers around. Left and right take different seeds wherever the
// channels should differ.
std::vector<float> noise(std::uint32_t seed, int n, float amplitude = 1.0f)
{
    test::FloatSource source(seed);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (auto& x : v)
        x = source.uniform(-amplitude, amplitude);
    return v;
}

// The rate is compared with ==, so a NaN rate would match nothing. prepareDspState stores 44100 in
// place of a NaN, so states prepared by it do not run into this.
bool sameState(const DspState& a, const DspState& b)
{
    bool same = a.sampleRate == b.sampleRate && sameFloat(a.lfoPhase, b.lfoPhase);
    for (int c = 0; c < 2; ++c)
        same = same && sameFloat(a.hpState[c].low, b.hpState[c].low) && sameFloat(a.hpState[c].band, b.hpState[c].band)
               && sameFloat(a.lpState[c].low, b.lpState[c].low) && sameFloat(a.lpState[c].band, b.lpState[c].band);
    return same;
}

// Compares by value: -0 counts as zero and a NaN does not. The phase is left out because the
// modulator may run on while the filters rest.
bool allZeroMemories(const DspState& s)
{
    for (int c = 0; c < 2; ++c)
        if (s.hpState[c].low != 0.0f || s.hpState[c].band != 0.0f || s.lpState[c].low != 0.0f || s.lpState[c].band != 0.0f)
            return false;
    return true;
}

// A chain with its own state and a stereo buffer.
class Chain : public ::testing::Test {
protected:
    // Runs before each test. Tests that loop over cases call prepareDspState again themselves,
    // since otherwise a case would start from the memories and phase of the one before.
    void SetUp() override { prepareDspState(state, 44100.0); }

    // The buffers are overwritten by run, so a test that compares output with input keeps its own
    // copy. Both channels must have the same length, as run takes the count from the left one.
    void load(std::vector<float> l, std::vector<float> r)
    {
        left = std::move(l);
        right = std::move(r);
    }

    // Works in place and carries the state on. A second run without a load in between processes
    // the previous output.
    void run(const BlockParameters& p) { processStereoBlock(state, p, left.data(), right.data(), static_cast<int>(left.size())); }

    // Puts a non-zero value into all eight memories, so that finding zeros afterwards proves they
    // were cleared. It has to follow prepareDspState, which would wipe them.
    void dirtyMemories()
    {
        for (int c = 0; c < 2; ++c) {
            state.hpState[c] = { 0.3f, -0.2f };
            state.lpState[c] = { -0.4f, 0.1f };
        }
    }

    DspState state;
    std::vector<float> left, right;
};

// ---------------------------------------------------------------- guards

TEST(Sanitize, ClampsAndZeroesNonFinite)
{
    // Infinities become 0, while finite values beyond the range go to the nearest limit: the
    // largest float gives 1 but +inf gives 0. Values inside the range pass unchanged, including
    // the sign of -0 and the denormal 1e-40.
    const struct {
        float in, out;
    } cases[] = {
        { kNaN, 0.0f }, { -kNaN, 0.0f }, { kInf, 0.0f }, { -kInf, 0.0f }, { 1.5f, 1.0f }, { -1.5f, -1.0f },
        { std::numeric_limits<float>::max(), 1.0f }, { 0.3f, 0.3f }, { -0.0f, -0.0f }, { 1.0f, 1.0f },
        { test::up(1.0f), 1.0f }, { test::down(-1.0f), -1.0f }, { 1e-40f, 1e-40f },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameFloat(sanitize(c.in), c.out)) << describe(c.in);
}

TEST_F(Chain, MixZeroGivesTheClippedInput)
{
    // Everything on the wet path is set to an extreme, so any leak of it into a dry mix would
    // show. This also needs the wet value to be finite, because an infinity times a mix of 0 would
    // be NaN instead of nothing.
    BlockParameters p = defaults();
    p.mix = 0.0f;
    p.drive = 1.0f;
    p.gain = 18.0f;
    p.hpFreq = 300.0f;
    p.lpFreq = 3000.0f;
    p.hpRes = p.lpRes = 1.0f;
    // By the rules of sanitize, 1.5 and 3e38 should come out as 1, the NaN and both infinities as
    // 0, and -0.999 as itself.
    const std::vector<float> in { 1.5f, -1.5f, kNaN, kInf, -kInf, 0.25f, -0.0f, 1e-30f, -0.999f, 3e38f };
    load(in, in);
    run(p);
    for (std::size_t n = 0; n < in.size(); ++n) {
        // Equal as numbers: the mix adds a zero, so a -0 input comes out as +0.
        EXPECT_EQ(left[n], sanitize(in[n])) << "input " << describe(in[n]);
        EXPECT_EQ(right[n], sanitize(in[n])) << "input " << describe(in[n]);
    }
}

TEST_F(Chain, FiltersOffGiveTheMixOfInputAndSaturation)
{
    const struct {
        float gain, drive, type, mix;
    } cases[] = { { 0.0f, 0.0f, 0.0f, 1.0f }, { 6.0f, 0.5f, 1.0f, 1.0f }, { -18.0f, 1.0f, 3.0f, 0.5f },
                  { 18.0f, 0.7f, 2.0f, 0.3f }, { 3.0f, 0.2f, 4.6f, 0.9f } };
    // The amplitude of 1.3 takes some samples past ±1, so clipping of the input is covered along
    // with the mix.
    const std::vector<float> in = noise(1, 256, 1.3f);
    for (const auto& c : cases) {
        BlockParameters p = defaults();
        p.gain = c.gain;
        p.drive = c.drive;
        p.type = c.type;
        p.mix = c.mix;
        // The state must be at rest for each case, because the check after the loop is that no
        // filter memory was touched.
        prepareDspState(state, 44100.0);
        load(in, in);
        run(p);
        // Decibels to a factor: 6 dB gives 10^0.3, about 1.995, and -18 dB gives about 0.126.
        const float gainLinear = std::pow(10.0f, c.gain / 20.0f);
        // Type values need not be whole: 4.6 selects shape 5.
        const int type = static_cast<int>(std::lround(c.type));
        for (std::size_t n = 0; n < in.size(); ++n) {
            const float x = sanitize(in[n]);
            const float wet = sanitize(saturate(x * gainLinear, c.drive, type));
            // The expected order is to clip the input, apply gain, shape, clip, mix and clip
            // again. The expression keeps this exact form because the match is bit for bit, and an
            // algebraically equal form such as wet * mix + x * (1 - mix) may round differently.
            ASSERT_TRUE(sameFloat(left[n], sanitize((wet - x) * c.mix + x))) << "gain " << c.gain << " n " << n;
        }
        EXPECT_TRUE(allZeroMemories(state));
    }
}

TEST_F(Chain, GainChangesInOneStepAtTheBlockBoundary)
{
    // The clean shape passes the signal unchanged, so the output shows the gain alone. At 6 dB,
    // 0.25 becomes about 0.499, well under the clip limit. Since all 64 samples must equal that
    // value, a ramp from the old gain would fail at the first sample.
    BlockParameters p = defaults();
    p.type = 6.0f;  // Clean
    load(std::vector<float>(64, 0.25f), std::vector<float>(64, 0.25f));
    run(p);
    for (float y : left)
        ASSERT_EQ(y, 0.25f);
    p.gain = 6.0f;
    load(std::vector<float>(64, 0.25f), std::vector<float>(64, 0.25f));
    run(p);
    for (float y : left)
        ASSERT_EQ(y, 0.25f * std::pow(10.0f, 6.0f / 20.0f));
}

// ---------------------------------------------------------------- closed band and thresholds

TEST_F(Chain, ClosedBandGivesExactSilenceAndRestingMemories)
{
    // The first two rows close the band from the low-pass side, at or below 200.01, and the last
    // two from the high-pass side, at or above 21999. Each threshold value itself counts as
    // closed.
    const struct {
        float hpFreq, lpFreq;
    } closed[] = { { 0.0f, 200.0f }, { 1000.0f, 200.01f }, { 21999.0f, 22000.0f }, { 22000.0f, 5000.0f } };
    for (const auto& c : closed) {
        BlockParameters p = defaults();
        p.hpFreq = c.hpFreq;
        p.lpFreq = c.lpFreq;
        p.mix = 0.3f;      // even a mostly dry mix is silenced
        p.drive = 1.0f;
        p.wide = 1.0f;
        p.motion = 1.0f;
        p.target = 4.0f;
        prepareDspState(state, 44100.0);
        // Follows prepareDspState so that there is something to clear; with memories already at
        // rest, the check after the loop would pass even if a closed band left them alone.
        dirtyMemories();
        load(noise(2, 300), noise(3, 300));
        run(p);
        for (std::size_t n = 0; n < left.size(); ++n) {
            // The silence must be +0 in each sample, although drive and a modulated full width are
            // also switched on.
            ASSERT_TRUE(sameFloat(left[n], 0.0f)) << "hp " << c.hpFreq << " lp " << c.lpFreq << " n " << n;
            ASSERT_TRUE(sameFloat(right[n], 0.0f));
        }
        EXPECT_TRUE(allZeroMemories(state));
        EXPECT_GT(state.lfoPhase, 0.0f);  // the modulator runs on regardless
    }
}

TEST_F(Chain, BandOpensJustPastTheClosingThresholds)
{
    // Each row is one float step past a closing threshold, with the other filter off. Together
    // with the closed-band test this pins both thresholds to the exact float.
    const struct {
        float hpFreq, lpFreq;
    } open[] = { { 0.0f, test::up(200.01f) }, { test::down(21999.0f), 22000.0f } };
    for (const auto& c : open) {
        BlockParameters p = defaults();
        p.hpFreq = c.hpFreq;
        p.lpFreq = c.lpFreq;
        prepareDspState(state, 44100.0);
        load(noise(4, 300), noise(5, 300));
        run(p);
        float peak = 0.0f;
        for (float y : left)
            peak = std::fmax(peak, std::fabs(y));
        // The limit asks for real signal and not a rounding residue, which a check against exact
        // zero would accept.
        EXPECT_GT(peak, 0.01f) << "hp " << c.hpFreq << " lp " << c.lpFreq;
    }
}

// Output of one block of noise through the chain with the given cutoffs, from rest.
std::vector<float> renderWithCutoffs(float hpFreq, float lpFreq, DspState* after = nullptr)
{
    BlockParameters p = defaults();
    p.hpFreq = hpFreq;
    p.lpFreq = lpFreq;
    p.hpRes = 0.4f;
    p.lpRes = 0.6f;
    DspState s;
    prepareDspState(s, 44100.0);
    std::vector<float> l = noise(6, 512), r = noise(7, 512);
    processStereoBlock(s, p, l.data(), r.data(), 512);
    if (after)
        *after = s;
    l.insert(l.end(), r.begin(), r.end());
    return l;
}

TEST(ChainThresholds, StagesSwitchExactlyAtTheirThresholds)
{
    const float openLp = 22000.0f;
    // Each row pairs a setting with one that must match it bit for bit and one that must not. The
    // second half keeps the first honest: if the cutoffs had no effect at all, the identical half
    // alone would still pass.
    const struct {
        const char* what;
        float hpFreq, lpFreq;      // the setting
        float sameHp, sameLp;      // a setting that must sound identical
        float otherHp, otherLp;    // a setting that must sound different
    } cases[] = {
        { "hp at 0.01 is off", 0.01f, openLp, 0.0f, openLp, 10.0f, openLp },
        { "hp just above 0.01 runs as 10 Hz", test::up(0.01f), openLp, 10.0f, openLp, 0.0f, openLp },
        { "hp 5 Hz runs as 10 Hz", 5.0f, openLp, 10.0f, openLp, 0.0f, openLp },
        { "lp at 21999 is off", 0.0f, 21999.0f, 0.0f, 22000.0f, 0.0f, 10000.0f },
        { "lp just below 21999 runs at the ceiling", 0.0f, test::down(21999.0f), 0.0f, 10000.0f, 0.0f, 22000.0f },
        { "lp 20 kHz and 10 kHz share the ceiling", 0.0f, 20000.0f, 0.0f, 10000.0f, 0.0f, 4000.0f },
    };
    for (const auto& c : cases) {
        const std::vector<float> got = renderWithCutoffs(c.hpFreq, c.lpFreq);
        const std::vector<float> same = renderWithCutoffs(c.sameHp, c.sameLp);
        const std::vector<float> other = renderWithCutoffs(c.otherHp, c.otherLp);
        bool identical = true, differs = false;
        // Identical needs agreement in all samples of both channels, whereas a single differing
        // sample is enough for differs.
        for (std::size_t n = 0; n < got.size(); ++n) {
            identical = identical && sameFloat(got[n], same[n]);
            differs = differs || !sameFloat(got[n], other[n]);
        }
        EXPECT_TRUE(identical) << c.what;
        EXPECT_TRUE(differs) << c.what;
    }
}

TEST(ChainThresholds, StagesThatAreOffKeepTheirMemoriesAtRest)
{
    DspState s;
    // At these two values both filters are off, so neither may write its memories. The next render
    // moves the high-pass up by one float: its memory must then move while that of the low-pass
    // still rests.
    renderWithCutoffs(0.01f, 21999.0f, &s);
    EXPECT_TRUE(allZeroMemories(s));
    renderWithCutoffs(test::up(0.01f), 21999.0f, &s);
    EXPECT_NE(s.hpState[0].low, 0.0f);
    EXPECT_EQ(s.lpState[0].low, 0.0f);
}

TEST(FilterCoefficient, ClampsTheCutoffAndTheResult)
{
    // Cutoffs below 10 Hz, negative ones included, are raised to 10 Hz before the coefficient is
    // computed.
    EXPECT_EQ(filterCoefficient(5.0f, 44100.0f), filterCoefficient(10.0f, 44100.0f));
    EXPECT_EQ(filterCoefficient(-100.0f, 44100.0f), filterCoefficient(10.0f, 44100.0f));
    // The coefficient is 2·sin(π·cutoff/rate), capped at 0.72. For 10 kHz at 44.1 kHz the formula
    // alone would give about 1.31, so the cap decides, and any higher setting sounds the same.
    EXPECT_EQ(filterCoefficient(10000.0f, 44100.0f), 0.72f);
    EXPECT_EQ(filterCoefficient(20000.0f, 44100.0f), 0.72f);
    // The ceiling is reached at fs·asin(0.36)/π: about 5.17 kHz at 44.1 kHz, 5.63 kHz at 48 kHz.
    EXPECT_LT(filterCoefficient(5100.0f, 44100.0f), 0.72f);
    // Unclamped, 5250 Hz would give about 0.731 and is capped, while 5100 Hz gives about 0.711 and
    // is not. The pair therefore brackets the point where the ceiling takes over.
    EXPECT_EQ(filterCoefficient(5250.0f, 44100.0f), 0.72f);
    EXPECT_LT(filterCoefficient(5550.0f, 48000.0f), 0.72f);
    EXPECT_EQ(filterCoefficient(5700.0f, 48000.0f), 0.72f);
    EXPECT_NEAR(filterCoefficient(1000.0f, 44100.0f), 2.0 * std::sin(3.14159265358979 * 1000.0 / 44100.0), 1e-6);
}

TEST(FilterCoefficient, MatchesTheStepByStepReference)
{
    test::FloatSource source(17);
    const std::vector<float> nasty = test::nastyFloats();
    for (int i = 0; i < 100000; ++i) {
        // One cutoff in four and one rate in eight come from the nasty list. Each multiple of 8 is
        // also a multiple of 4, so a nasty rate is always met by a nasty cutoff, and the other
        // nasty cutoffs meet an ordinary rate.
        const float fc = i % 4 == 0 ? source.anyOf(nasty) : source.uniform(0.0f, 22000.0f);
        const float fs = i % 8 == 0 ? source.anyOf(nasty) : source.uniform(8000.0f, 200000.0f);
        ASSERT_TRUE(sameFloat(filterCoefficient(fc, fs), test::ref::coefficient(fc, fs)))
            << "fc " << describe(fc) << " fs " << describe(fs);
    }
}

TEST(ChoiceIndex, RoundsHalvesAwayFromZero)
{
    // The value 0.49999997 catches rounding done by adding 0.5 in float, where the sum becomes 1.
    // NaN gives -1, which is no valid choice, and huge or infinite values stop at ±1000000, since
    // converting them to int directly would be undefined.
    const struct {
        float value;
        int index;
    } cases[] = {
        { 0.0f, 0 }, { 0.49999997f, 0 }, { 0.5f, 1 }, { 2.5f, 3 }, { 3.4f, 3 }, { 6.0f, 6 }, { -0.4f, 0 },
        { -0.5f, -1 }, { -2.5f, -3 }, { kNaN, -1 }, { 1e20f, 1000000 }, { -kInf, -1000000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestChoiceIndex(c.value), c.index) << describe(c.value);
}

// ---------------------------------------------------------------- runaway guard

TEST_F(Chain, RunawayGuardSilencesAFilterRingingWithoutInput)
{
    // A low-pass whose memory holds `ringing` with band 0 outputs exactly `ringing` on the
    // next sample, whatever its coefficient, so the guard's two thresholds can be probed.
    const struct {
        // The guard needs both conditions: an input smaller than 1e-7 in magnitude and an output
        // above 0.25 in magnitude. Both comparisons are strict, so exactly 1e-7 or exactly 0.25
        // leaves the filter ringing.
        float input, ringing;
        bool resets;
    } cases[] = {
        { 0.0f, 0.9f, true },
        { test::down(1e-7f), 0.9f, true },
        { -test::down(1e-7f), -0.9f, true },
        { 1e-7f, 0.9f, false },          // not silent enough
        { 0.0f, 0.25f, false },          // not loud enough
        { 0.0f, test::up(0.25f), true },
        { 0.0f, -test::up(0.25f), true },
    };
    for (const auto& c : cases) {
        BlockParameters p = defaults();
        p.lpFreq = 2000.0f;
        p.type = 6.0f;
        prepareDspState(state, 44100.0);
        // Set after prepareDspState, which would erase it, and for the left channel only. The
        // block is a single sample, so the output checked below is the very one this memory
        // produces.
        state.lpState[0] = { c.ringing, 0.0f };
        state.hpState[0] = { 0.5f, 0.5f };  // the guard clears both memories of the channel
        load({ c.input }, { 0.0f });
        run(p);
        if (c.resets) {
            EXPECT_TRUE(sameFloat(left[0], 0.0f)) << "input " << describe(c.input) << " ringing " << c.ringing;
            EXPECT_EQ(state.lpState[0].low, 0.0f);
            EXPECT_EQ(state.lpState[0].band, 0.0f);
            EXPECT_EQ(state.hpState[0].low, 0.0f);
            EXPECT_EQ(state.hpState[0].band, 0.0f);
        } else {
            // A tolerance is needed here because an input of 1e-7 may still add a trace to the
            // output. The non-zero memory shows that the filter was allowed to ring on.
            EXPECT_NEAR(left[0], c.ringing, 1e-6f) << "input " << describe(c.input) << " ringing " << c.ringing;
            EXPECT_NE(state.lpState[0].low, 0.0f);
        }
    }
}

TEST_F(Chain, SilenceAfterALoudResonantPassageFallsSilentAtOnce)
{
    // The sine is at the cutoff and the resonance is full, which makes the filter ring strongly.
    // Input fills the first 2000 samples and silence the last 2000, all in one block, so the guard
    // has to act in the middle of it.
    BlockParameters p = defaults();
    p.lpFreq = 1000.0f;
    p.lpRes = 1.0f;
    p.drive = 1.0f;
    p.gain = 12.0f;
    std::vector<float> l(4000, 0.0f);
    for (int n = 0; n < 2000; ++n)
        l[n] = static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * n / 44100.0));
    load(l, l);
    run(p);
    ASSERT_GT(std::fabs(left[1999]), 0.25f);  // it was ringing loudly when the input stopped
    // Whatever rings on below 0.25 may fade; the first louder sample is replaced by 0 and
    // the memories are cleared, so from there on the silent input gives exact silence.
    int firstZero = 2000;
    // Walks over the tail until the first exact zero. Any sample before that must have stayed
    // within 0.25, since a louder one should have been replaced.
    while (firstZero < 4000 && left[firstZero] != 0.0f) {
        ASSERT_LE(std::fabs(left[firstZero]), 0.25f) << "n " << firstZero;
        ++firstZero;
    }
    // Without this, a tail that never reached zero would end the walk at the buffer's end, and the
    // loop below would then check nothing.
    ASSERT_LT(firstZero, 4000);
    for (int n = firstZero; n < 4000; ++n)
        ASSERT_TRUE(sameFloat(left[n], 0.0f)) << "n " << n;
    EXPECT_TRUE(allZeroMemories(state));
}

// ---------------------------------------------------------------- width

TEST_F(Chain, FullWidthFollowsTheMidSideFormula)
{
    // With the mix at 0, gain, shape and filters cannot affect the result, so the formula can be
    // checked directly on the input.
    BlockParameters p = defaults();
    p.mix = 0.0f;  // the chain hands the clipped input to the width stage
    p.wide = 1.0f;
    const std::vector<float> l = noise(8, 500), r = noise(9, 500);
    load(l, r);
    run(p);
    for (std::size_t n = 0; n < l.size(); ++n) {
        const double mid = (l[n] + r[n]) / 2.0, side = (l[n] - r[n]) / 2.0;
        // At full width the side signal is scaled by 1 + 2.75 = 3.75 and 0.35 of the opposite
        // channel is subtracted. For left 0.4 and right 0.2, mid is 0.3 and side is 0.1, so left
        // becomes 0.3 + 0.375 - 0.07 = 0.605 and right becomes 0.3 - 0.375 - 0.14 = -0.215.
        const double wantL = std::fmax(-1.0, std::fmin(1.0, mid + 3.75 * side - 0.35 * r[n]));
        const double wantR = std::fmax(-1.0, std::fmin(1.0, mid - 3.75 * side - 0.35 * l[n]));
        // The expectation is computed in double and the chain in float, so they agree to a
        // tolerance and not bit for bit.
        ASSERT_NEAR(left[n], wantL, 1e-6) << "n " << n;
        ASSERT_NEAR(right[n], wantR, 1e-6) << "n " << n;
    }
}

// Inputs for which running the width stage at w = 0 would change some bits, so that
// "the stage did not run" can be told from "it ran and changed nothing".
std::vector<float> widthProbe(std::uint32_t seed) { return noise(seed, 400, 0.9f); }

TEST_F(Chain, WidthStageStaysOutAtZeroWidthUnlessTheModulatorDrivesIt)
{
    const std::vector<float> l = widthProbe(10), r = widthProbe(11);
    bool ranWouldShow = false;
    for (std::size_t n = 0; n < l.size(); ++n) {
        // Repeats the width arithmetic at zero width in float. Halving the sum and the difference
        // and adding them again can lose the last bit, and that is what would give the stage away.
        // If no sample showed it, the comparisons below would prove nothing.
        const float mid = (l[n] + r[n]) * 0.5f, side = ((l[n] - r[n]) * 0.5f) * 1.0f;
        ranWouldShow = ranWouldShow || (side + mid) - r[n] * 0.0f != l[n];
    }
    ASSERT_TRUE(ranWouldShow);

    for (int target = 0; target <= 4; ++target) {
        for (float motion : { 0.0f, 1.0f }) {
            // Five targets with motion off and on make ten combinations. Leaving this one out, the
            // other nine must return the input bit for bit.
            if (target == 4 && motion != 0.0f)
                continue;  // the one case in which the stage must run
            BlockParameters p = defaults();
            p.mix = 0.0f;
            p.motion = motion;
            p.target = static_cast<float>(target);
            prepareDspState(state, 44100.0);
            load(l, r);
            run(p);
            for (std::size_t n = 0; n < l.size(); ++n) {
                ASSERT_TRUE(sameFloat(left[n], l[n])) << "target " << target << " motion " << motion << " n " << n;
                ASSERT_TRUE(sameFloat(right[n], r[n]));
            }
        }
    }
}

TEST_F(Chain, WideTargetForcesTheWidthStageOn)
{
    BlockParameters p = defaults();
    p.mix = 0.0f;
    p.motion = 1.0f;
    p.target = 4.0f;
    // Set by hand because prepareDspState starts the phase at 0, where the modulation is at its
    // lowest and would not widen anything.
    state.lfoPhase = kTwoPi / 2.0f;  // the top of the triangle: width 0.65, then falling
    const std::vector<float> l = noise(12, 64), r = noise(13, 64);
    load(l, r);
    run(p);
    // About 0.53 Hz, the geometric mean of 0.04 and 7 Hz. The drive test below shows the upper
    // end: at time 1 a cycle takes 6300 samples at 44.1 kHz, which is 7 Hz.
    const double rate = 0.04 * std::sqrt(175.0);  // time 0
    for (std::size_t n = 0; n < l.size(); ++n) {
        // A triangle falls from 1 to -1 in half a cycle, so its slope is 4 per cycle. Over the 63
        // steps of this block the factor drops by about 0.003, taking the width from 0.65 to about
        // 0.648.
        const double w = 0.65 * (1.0 - 4.0 * rate * static_cast<double>(n) / 44100.0);
        const double mid = (l[n] + r[n]) / 2.0, side = (l[n] - r[n]) / 2.0 * (1.0 + 2.75 * w);
        EXPECT_NEAR(left[n], std::fmax(-1.0, std::fmin(1.0, mid + side - 0.35 * w * r[n])), 2e-6) << n;
        EXPECT_NEAR(right[n], std::fmax(-1.0, std::fmin(1.0, mid - side - 0.35 * w * l[n])), 2e-6) << n;
    }
}

TEST_F(Chain, WideTargetLeavesTheStageOutWhileTheModulatorIsInactive)
{
    BlockParameters p = defaults();
    p.mix = 0.0f;
    // Exactly the threshold, which still counts as inactive. Choosing the width target is
    // therefore not enough to bring the stage in: the modulator has to be running as well.
    p.motion = 0.0001f;
    p.target = 4.0f;
    const std::vector<float> l = widthProbe(24), r = widthProbe(25);
    load(l, r);
    run(p);
    for (std::size_t n = 0; n < l.size(); ++n)
        ASSERT_TRUE(sameFloat(left[n], l[n]) && sameFloat(right[n], r[n])) << n;
}

// ---------------------------------------------------------------- modulation in the chain

TEST_F(Chain, BothChannelsSeeTheSameModulation)
{
    // Both channels receive the same samples, so any difference between the outputs would have to
    // come from the modulation, for instance if the right channel started at the phase where the
    // left one ended.
    const std::vector<float> in = noise(14, 3000);
    for (int target = 0; target <= 4; ++target) {
        BlockParameters p = defaults();
        p.hpFreq = 200.0f;
        p.lpFreq = 2000.0f;
        p.lpRes = 0.8f;
        p.drive = 0.3f;
        // A negative amount covers the inverted modulation, and the fast rate lets it move
        // noticeably within 3000 samples.
        p.motion = -0.9f;
        p.time = 1.0f;
        p.target = static_cast<float>(target);
        prepareDspState(state, 44100.0);
        load(in, in);
        run(p);
        for (std::size_t n = 0; n < in.size(); ++n)
            ASSERT_TRUE(sameFloat(left[n], right[n])) << "target " << target << " n " << n;
    }
}

TEST_F(Chain, DriveTargetBypassesTheShapeOnTheNegativeHalf)
{
    BlockParameters p = defaults();
    p.motion = 1.0f;
    p.time = 1.0f;  // a cycle every 6300 samples at 44.1 kHz
    p.target = 3.0f;
    p.type = 0.0f;
    const std::vector<float> in = noise(15, 6300, 0.5f);
    load(in, in);
    run(p);
    int shaped = 0;
    for (int n = 0; n < 6300; ++n) {
        // The phase starts at the bottom of the triangle, which crosses zero after a quarter
        // cycle, at sample 1575, and again at 4725. The bounds stop five samples short of each
        // crossing, leaving room for rounding in the phase. With the drive setting at 0, negative
        // modulation leaves no drive, and the input passes through.
        const bool negativeHalf = n < 1570 || n > 4730;
        if (negativeHalf)
            ASSERT_TRUE(sameFloat(left[n], in[n])) << "n " << n;
        else if (n > 1600 && n < 4700)
            shaped += left[n] != in[n];
    }
    // The counted span, 1601 to 4699, holds 3099 samples. Nearly all must be altered, with a small
    // allowance for samples that the shape happens to map onto themselves.
    EXPECT_GT(shaped, 3000);
}

TEST_F(Chain, FiltersTargetNeverRevivesAStageThatIsOff)
{
    BlockParameters p = defaults();
    // Off, while the modulator runs at full depth and speed. An offset applied to the cutoff
    // before the on/off decision would lift it past the threshold, and the memories would no
    // longer be zero.
    p.hpFreq = 0.0f;
    p.lpFreq = 1500.0f;
    p.motion = 1.0f;
    p.time = 1.0f;
    for (float target : { 0.0f, 1.0f }) {
        p.target = target;
        prepareDspState(state, 44100.0);
        load(noise(16, 2000), noise(17, 2000));
        run(p);
        EXPECT_TRUE(state.hpState[0].low == 0.0f && state.hpState[0].band == 0.0f) << "target " << target;
    }
}

TEST_F(Chain, PhaseHoldsWhileTheModulatorIsInactive)
{
    BlockParameters p = defaults();
    p.motion = 0.5f;
    load(noise(18, 256), noise(19, 256));
    run(p);
    // The buffers are not reloaded after this, so later runs process earlier output. That is
    // harmless because the phase alone is checked, and it does not depend on the audio.
    const float held = state.lfoPhase;
    EXPECT_GT(held, 0.0f);
    // The amount counts by magnitude, so -0.0001 is as inactive as 0.0001, and a NaN is treated as
    // off.
    for (float motion : { 0.0f, 0.0001f, -0.0001f, kNaN }) {
        p.motion = motion;
        run(p);
        EXPECT_TRUE(sameFloat(state.lfoPhase, held)) << describe(motion);
    }
    p.motion = -1.0f;
    run(p);
    // A negative amount still moves the phase forward. One block advances it by about 0.02
    // radians, far from a wrap at 2π, so a plain greater-than is enough.
    EXPECT_GT(state.lfoPhase, held);
}

// ---------------------------------------------------------------- block sizes and state

// Renders `total` samples of noise in blocks of the listed sizes (cycled), from rest.
std::vector<float> renderInBlocks(const BlockParameters& p, const std::vector<int>& sizes, int total, DspState& s)
{
    prepareDspState(s, 48000.0);
    std::vector<float> l = noise(20, total), r = noise(21, total);
    for (int offset = 0, i = 0; offset < total; ++i) {
        // The last block is cut to fit. With sizes 7, 64, 1 and 500 and a total of 6000, ten full
        // rounds give 5720 samples, the next three blocks bring it to 5792, and the final one is
        // cut from 500 to 208.
        const int size = std::min(sizes[static_cast<std::size_t>(i) % sizes.size()], total - offset);
        processStereoBlock(s, p, l.data() + offset, r.data() + offset, size);
        offset += size;
    }
    l.insert(l.end(), r.begin(), r.end());
    return l;
}

// Switches on both filters, drive, gain, a partial mix and width, so that each stage takes part in
// a comparison. Motion stays at 0, and tests that want modulation set it themselves.
BlockParameters busySettings()
{
    BlockParameters p = defaults();
    p.hpFreq = 150.0f;
    p.lpFreq = 3000.0f;
    p.hpRes = 0.7f;
    p.lpRes = 0.9f;
    p.drive = 0.6f;
    p.type = 3.0f;
    p.gain = 5.0f;
    p.mix = 0.8f;
    p.wide = 0.4f;
    return p;
}

TEST(ChainBlocks, SplittingTheBlockChangesNothingWithMotionOff)
{
    const BlockParameters p = busySettings();
    DspState whole, split;
    const std::vector<float> one = renderInBlocks(p, { 6000 }, 6000, whole);
    // Covers single samples, uneven sizes, and one long block followed by a single sample. With no
    // modulation the filter memories are all that crosses a block boundary, so the outputs can be
    // required to match bit for bit.
    for (const std::vector<int>& sizes : { std::vector<int> { 1 }, { 7, 64, 1, 500 }, { 128 }, { 4095, 1 } }) {
        const std::vector<float> many = renderInBlocks(p, sizes, 6000, split);
        for (std::size_t n = 0; n < one.size(); ++n)
            ASSERT_TRUE(sameFloat(one[n], many[n])) << "sample " << n << " first size " << sizes[0];
        EXPECT_TRUE(sameState(whole, split));
    }
}

TEST(ChainBlocks, SplittingTheBlockKeepsTheModulationContinuous)
{
    // The phase is carried in float as start + N·increment, so a block boundary moves the
    // phase by a rounding error (~1e-6 rad) and the outputs are not bit-identical; they
    // must agree to well within what the ear or the filter memories could tell apart.
    for (float target : { 0.0f, 3.0f, 4.0f }) {
        BlockParameters p = busySettings();
        p.motion = 0.9f;
        p.time = 1.0f;
        p.target = target;
        // At 7 Hz and 48 kHz, 9000 samples are 1.3125 cycles. The phase therefore wraps once along
        // the way and ends near 1.96 radians, far enough from the wrap for the two final phases to
        // be compared by plain distance.
        DspState whole, split;
        const std::vector<float> one = renderInBlocks(p, { 9000 }, 9000, whole);
        const std::vector<float> many = renderInBlocks(p, { 64, 333, 1, 1024 }, 9000, split);
        float worst = 0.0f;
        for (std::size_t n = 0; n < one.size(); ++n)
            worst = std::fmax(worst, std::fabs(one[n] - many[n]));
        EXPECT_LT(worst, 1e-3f) << "target " << target;
        EXPECT_NEAR(whole.lfoPhase, split.lfoPhase, 1e-4f);
    }
}

TEST(ChainState, PrepareStoresTheRateAndResetsEverything)
{
    // A rate that is not above zero is replaced by 44100. This covers both zeros, negative values
    // and also NaN, for which any such comparison is false.
    const struct {
        double given, stored;
    } cases[] = { { 48000.0, 48000.0 }, { 0.0, 44100.0 }, { -1.0, 44100.0 }, { -0.0, 44100.0 },
                  { std::numeric_limits<double>::quiet_NaN(), 44100.0 }, { -std::numeric_limits<double>::infinity(), 44100.0 } };
    for (const auto& c : cases) {
        DspState s;
        // The state is filled with leftovers first, so that the zeros checked afterwards must have
        // been written by prepareDspState.
        s.lfoPhase = 2.0f;
        s.hpState[1] = { 0.5f, 0.5f };
        s.lpState[0] = { -0.5f, 0.25f };
        prepareDspState(s, c.given);
        EXPECT_EQ(s.sampleRate, c.stored) << c.given;
        EXPECT_EQ(s.lfoPhase, 0.0f);
        EXPECT_TRUE(allZeroMemories(s));
    }
}

TEST(ChainState, AnInvalidRateSoundsLike44100)
{
    BlockParameters p = busySettings();
    // The modulator is switched on because its speed depends on the rate, as the filter
    // coefficients do. A bad rate that reached either of them would change the sound.
    p.motion = 1.0f;
    p.time = 0.5f;
    DspState atDefault, atZero;
    prepareDspState(atDefault, 44100.0);
    prepareDspState(atZero, 0.0);
    std::vector<float> l1 = noise(22, 1000), r1 = noise(23, 1000), l2 = l1, r2 = r1;
    processStereoBlock(atDefault, p, l1.data(), r1.data(), 1000);
    processStereoBlock(atZero, p, l2.data(), r2.data(), 1000);
    for (std::size_t n = 0; n < l1.size(); ++n)
        ASSERT_TRUE(sameFloat(l1[n], l2[n]) && sameFloat(r1[n], r2[n])) << n;
    EXPECT_TRUE(sameState(atDefault, atZero));
}

TEST_F(Chain, EmptyBlockOrMissingChannelTouchesNothing)
{
    BlockParameters p = busySettings();
    p.motion = 1.0f;
    dirtyMemories();
    state.lfoPhase = 1.0f;
    const DspState before = state;
    // Three of the left samples are values that clipping would alter, so even a sanitising pass
    // made before the arguments are checked would be noticed.
    float l[4] = { 0.5f, 2.0f, kNaN, -3.0f }, r[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
    for (float lpFreq : { 3000.0f, 200.0f }) {  // a closed band must not clear the memories either
        p.lpFreq = lpFreq;
        processStereoBlock(state, p, l, r, 0);
        processStereoBlock(state, p, l, r, -5);
        processStereoBlock(state, p, nullptr, r, 4);
        processStereoBlock(state, p, l, nullptr, 4);
    }
    EXPECT_TRUE(sameState(state, before));
    EXPECT_TRUE(l[0] == 0.5f && l[1] == 2.0f && std::isnan(l[2]) && l[3] == -3.0f);
    EXPECT_TRUE(r[0] == 0.1f && r[1] == 0.2f && r[2] == 0.3f && r[3] == 0.4f);
}

// ---------------------------------------------------------------- hostile settings

BlockParameters randomParameters(test::FloatSource& s)
{
    // The bounds are the parameters' own ranges, except for type and target, whose bounds reach
    // one step past the valid choices on each side.
    BlockParameters p;
    p.hpRes = s.around(0.0f, 1.0f);
    p.lpRes = s.around(0.0f, 1.0f);
    p.motion = s.around(-1.0f, 1.0f);
    p.drive = s.around(0.0f, 1.0f);
    p.wide = s.around(0.0f, 1.0f);
    p.hpFreq = s.around(0.0f, 22000.0f);
    p.lpFreq = s.around(200.0f, 22000.0f);
    p.time = s.around(-1.0f, 1.0f);
    p.gain = s.around(-18.0f, 18.0f);
    p.mix = s.around(0.0f, 1.0f);
    p.type = s.around(-1.0f, 7.0f);
    p.target = s.around(-1.0f, 5.0f);
    return p;
}

std::vector<float> randomInput(test::FloatSource& s, int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    // About one sample in 21 comes from around, and the rest from a range wider than ±1, so
    // ordinary clipping happens often.
    for (auto& x : v)
        x = s.integer(0, 20) == 0 ? s.around(-1.0f, 1.0f) : s.uniform(-1.5f, 1.5f);
    return v;
}

TEST(ChainHostile, OutputAndStateStayBoundedUnderAnySettings)
{
    test::FloatSource source(31);
    // Several of these cannot be held by a float: 1e-300 and 4.9e-324 would round to 0, and 1e40
    // is past the largest float of about 3.4e38. The chain has to stay bounded with them as well.
    const double rates[] = { 44100.0, 8000.0, 384000.0, 1.0, 1e-3, 1e-300, 4.9e-324, 1e300, 1e40,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    for (double rate : rates) {
        // One state lives through all 60 blocks of a rate, so whatever an extreme setting leaves
        // behind becomes the starting point for the next one.
        DspState s;
        prepareDspState(s, rate);
        for (int block = 0; block < 60; ++block) {
            const BlockParameters p = randomParameters(source);
            const int n = source.integer(1, 700);
            std::vector<float> l = randomInput(source, n), r = randomInput(source, n);
            processStereoBlock(s, p, l.data(), r.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(std::isfinite(l[i]) && std::fabs(l[i]) <= 1.0f && std::isfinite(r[i]) && std::fabs(r[i]) <= 1.0f)
                    << "rate " << rate << " block " << block << " sample " << i;
            // The upper bound is exclusive: a phase that rounds up to exactly 2π must already have
            // wrapped.
            ASSERT_TRUE(s.lfoPhase >= 0.0f && s.lfoPhase < kTwoPi) << "rate " << rate << " phase " << describe(s.lfoPhase);
            for (int c = 0; c < 2; ++c)
                for (float v : { s.hpState[c].low, s.hpState[c].band, s.lpState[c].low, s.lpState[c].band })
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 2.0f);
        }
    }
}

// ---------------------------------------------------------------- bit exactness

TEST(ChainExactness, MatchesTheStepByStepReferenceBlockAfterBlock)
{
    test::FloatSource source(41);
    const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0 };
    for (int run = 0; run < 60; ++run) {
        DspState s;
        test::ref::State rs;
        prepareDspState(s, rates[run % 6]);
        // Copied from the prepared state instead of the table, so both sides work with the rate as
        // prepareDspState stored it.
        rs.sampleRate = s.sampleRate;
        for (int block = 0; block < 12; ++block) {
            BlockParameters p = randomParameters(source);
            // Holds for blocks 0, 3, 6 and 9 of each run. Purely random settings often close the
            // band or switch stages off, which would leave the full path compared too rarely.
            if (block % 3 == 0) {  // and some ordinary settings with an active modulator
                p = busySettings();
                p.motion = source.uniform(-1.0f, 1.0f);
                p.time = source.uniform(-1.0f, 1.0f);
                p.target = static_cast<float>(source.integer(0, 4));
                p.type = static_cast<float>(source.integer(0, 6));
            }
            // Filled by position, so the order must follow the reference's own parameter struct.
            // All values are floats, and a swapped pair would compile without complaint.
            const test::ref::Params rp { p.hpRes, p.lpRes, p.motion, p.drive, p.wide, p.hpFreq,
                                         p.lpFreq, p.time, p.gain, p.mix, p.type, p.target };
            const int n = source.integer(1, 600);
            std::vector<float> l = randomInput(source, n), r = randomInput(source, n);
            // Copied before the call below, which overwrites the originals in place.
            std::vector<float> rl = l, rr = r;
            processStereoBlock(s, p, l.data(), r.data(), n);
            test::ref::block(rs, rp, rl.data(), rr.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(sameFloat(l[i], rl[i]) && sameFloat(r[i], rr[i]))
                    << "run " << run << " block " << block << " sample " << i << ": " << describe(l[i]) << " vs "
                    << describe(rl[i]);
            // The state is compared after each block as well, since a difference there might not
            // be audible until several blocks later.
            ASSERT_TRUE(sameFloat(s.lfoPhase, rs.lfoPhase)) << describe(s.lfoPhase) << " vs " << describe(rs.lfoPhase);
            for (int c = 0; c < 2; ++c)
                ASSERT_TRUE(sameFloat(s.hpState[c].low, rs.hp[c].low) && sameFloat(s.hpState[c].band, rs.hp[c].band)
                            && sameFloat(s.lpState[c].low, rs.lp[c].low) && sameFloat(s.lpState[c].band, rs.lp[c].band))
                    << "run " << run << " block " << block;
        }
    }
}

} // namespace
} // namespace vornelle
