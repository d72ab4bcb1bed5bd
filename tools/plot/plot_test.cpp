// Checks the measurements behind the pictures: the DFT and RMS maths on signals whose
// answer is known, the axis helpers, and that measuring through the built bundle gives
// curves of the right scale (so a wrong setting or normalisation cannot pass unseen).
#include "measurements.h"
#include "plot_canvas.h"
#include "plots.h"
#include "signal_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace vplot
{
namespace
{
constexpr double pi = 3.141592653589793;

std::vector<float> impulseAt (size_t length, size_t position, float height)
{
    std::vector<float> x (length, 0.0f);
    x[position] = height;
    return x;
}

TEST (Spectrum, ImpulsesAreFlat)
{
    const auto frequencies = logSpacedFrequencies (20.0, 20000.0, 50);
    const struct { size_t position; float height; double expectedDb; } cases[] = {
        { 0, 1.0f, 0.0 },            // a unit impulse is 0 dB everywhere
        { 37, 1.0f, 0.0 },           // a delay changes only the phase
        { 0, 0.5f, -6.0206 },        // half the height, -6 dB everywhere
    };
    for (const auto& c : cases)
    {
        const auto magnitudes = dftMagnitudes (impulseAt (4096, c.position, c.height), 44100.0, frequencies);
        ASSERT_EQ (magnitudes.size(), frequencies.size());
        for (size_t i = 0; i < magnitudes.size(); ++i)
            EXPECT_NEAR (toDecibels (magnitudes[i]), c.expectedDb, 1e-3) << "impulse at " << c.position << ", " << frequencies[i] << " Hz";
    }
}

TEST (Spectrum, TwoTapAverageFollowsItsCosine)
{
    // y = (x[n] + x[n-1]) / 2 has |H(f)| = |cos(pi f / fs)|.
    const std::vector<float> x { 0.5f, 0.5f };
    const struct { double frequency; double expected; } cases[] = {
        { 0.0, 1.0 }, { 11025.0, std::sqrt (0.5) }, { 22050.0, 0.0 }, { 7350.0, std::cos (pi / 6.0) } };
    for (const auto& c : cases)
        EXPECT_NEAR (dftMagnitudes (x, 44100.0, { c.frequency })[0], c.expected, 1e-9) << c.frequency << " Hz";
}

TEST (Spectrum, SineShowsAtItsFrequencyOnly)
{
    // 100 whole periods in one second: the sine's energy sits at its own frequency,
    // A * N / 2 there, and whole-period frequencies elsewhere see none of it.
    const size_t length = 44100;
    const double frequency = 100.0;
    std::vector<float> x (length);
    for (size_t n = 0; n < length; ++n)
        x[n] = (float) (0.5 * std::sin (2.0 * pi * frequency * (double) n / 44100.0));

    const auto magnitudes = dftMagnitudes (x, 44100.0, { frequency, 200.0, 1000.0 });
    EXPECT_NEAR (magnitudes[0], 0.5 * length / 2.0, 0.5);
    EXPECT_LT (magnitudes[1], 0.5);
    EXPECT_LT (magnitudes[2], 0.5);
}

TEST (Spectrum, LogSpacedFrequencies)
{
    const auto f = logSpacedFrequencies (20.0, 20000.0, 300);
    ASSERT_EQ (f.size(), 300u);
    EXPECT_DOUBLE_EQ (f.front(), 20.0);
    EXPECT_DOUBLE_EQ (f.back(), 20000.0);
    const auto ratio = f[1] / f[0];
    for (size_t i = 1; i < f.size(); ++i)
        EXPECT_NEAR (f[i] / f[i - 1], ratio, 1e-9);

    const struct { double low, high; int count; } bad[] = { { 0.0, 100.0, 10 }, { 100.0, 100.0, 10 }, { 200.0, 100.0, 10 }, { 20.0, 100.0, 1 } };
    for (const auto& b : bad)
        EXPECT_THROW (logSpacedFrequencies (b.low, b.high, b.count), std::invalid_argument) << b.low << ".." << b.high << " x" << b.count;
}

TEST (Spectrum, Decibels)
{
    const struct { double magnitude; double floor; double expected; } cases[] = {
        { 1.0, -240.0, 0.0 }, { 10.0, -240.0, 20.0 }, { 0.5, -240.0, -6.0206 },
        { 0.0, -240.0, -240.0 }, { 1e-9, -120.0, -120.0 }, { -1.0, -100.0, -100.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (toDecibels (c.magnitude, c.floor), c.expected, 1e-4) << c.magnitude;
}

TEST (Spectrum, WindowedRms)
{
    // A constant, and a sine over whole periods (window 100 = 4 periods of 25 samples).
    std::vector<float> constant (1000, -0.5f), sine (1000);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = (float) std::sin (2.0 * pi * (double) n / 25.0);

    const struct { const std::vector<float>* x; double expected; } cases[] = { { &constant, 0.5 }, { &sine, std::sqrt (0.5) } };
    for (const auto& c : cases)
    {
        const auto trace = windowedRms (*c.x, 1000.0, 100, 50);
        ASSERT_EQ (trace.rms.size(), 19u);   // windows start at 0, 50, ... 900; the tail is left out
        EXPECT_DOUBLE_EQ (trace.seconds.front(), 0.05);
        EXPECT_DOUBLE_EQ (trace.seconds.back(), 0.95);
        for (const auto rms : trace.rms)
            EXPECT_NEAR (rms, c.expected, 1e-6);
    }

    EXPECT_TRUE (windowedRms (std::vector<float> (10, 1.0f), 1000.0, 20, 5).rms.empty());
    EXPECT_THROW (windowedRms (constant, 1000.0, 0, 5), std::invalid_argument);
    EXPECT_THROW (windowedRms (constant, 1000.0, 10, 0), std::invalid_argument);
}

TEST (Axes, NiceTicks)
{
    const struct { double low, high; int wanted; std::vector<double> expected; } cases[] = {
        { -60.0, 20.0, 8, { -60, -50, -40, -30, -20, -10, 0, 10, 20 } },
        { 0.0, 3.0, 6, { 0, 0.5, 1, 1.5, 2, 2.5, 3 } },
        { -17.0, -3.0, 4, { -15, -10, -5 } },
    };
    for (const auto& c : cases)
    {
        const auto ticks = niceTicks (c.low, c.high, c.wanted);
        ASSERT_EQ (ticks.size(), c.expected.size()) << c.low << ".." << c.high;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR (ticks[i], c.expected[i], 1e-9);
    }
}

TEST (Axes, Positions)
{
    const Axis linear { "", -1.0, 1.0, false, {}, {} };
    const Axis logarithmic { "", 20.0, 20000.0, true, {}, {} };
    const struct { const Axis* axis; double value; float expected; } cases[] = {
        { &linear, -1.0, 100.0f }, { &linear, 0.0, 150.0f }, { &linear, 1.0, 200.0f },
        { &logarithmic, 20.0, 100.0f }, { &logarithmic, 632.455532, 150.0f }, { &logarithmic, 20000.0, 200.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (axisPosition (*c.axis, c.value, 100.0f, 200.0f), c.expected, 1e-3f) << c.value;

    const struct { double hz; const char* text; } labels[] = { { 20, "20" }, { 500, "500" }, { 1000, "1k" }, { 2500, "2.5k" }, { 20000, "20k" } };
    for (const auto& l : labels)
        EXPECT_EQ (frequencyText (l.hz), juce::String (l.text));
}

TEST (Signals, StayWithinTheirPeak)
{
    // A test signal that clipped inside the module would bend the curves it is used for.
    const auto tone = sine (4410, 1000.0, 0.1f);
    const auto stereo = quadratureSines (4410, 220.0, 0.3f);
    const struct { const char* name; const juce::AudioBuffer<float>* buffer; float peak; } cases[] = {
        { "sine", &tone, 0.1f }, { "quadrature", &stereo, 0.3f } };
    for (const auto& c : cases)
    {
        const auto range = c.buffer->findMinMax (0, 0, c.buffer->getNumSamples());
        EXPECT_LE (std::max (-range.getStart(), range.getEnd()), c.peak) << c.name;
        EXPECT_GT (std::max (-range.getStart(), range.getEnd()), 0.9f * c.peak) << c.name;
    }

    // Left and right a quarter period apart: together they trace a circle of the peak's radius.
    for (int n = 0; n < stereo.getNumSamples(); n += 37)
        EXPECT_NEAR (std::hypot (stereo.getSample (0, n), stereo.getSample (1, n)), 0.3f, 1e-5f);
}

// Through the built bundle.
class ThroughModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { renderer = std::make_unique<ModuleRenderer> (VORNELLE_TEST_BUNDLE); }
    static void TearDownTestSuite() { renderer.reset(); }
    static std::unique_ptr<ModuleRenderer> renderer;
};
std::unique_ptr<ModuleRenderer> ThroughModule::renderer;

TEST_F (ThroughModule, CleanTransferIsTheRamp)
{
    const auto curve = measureTransfer (*renderer, "Clean", 1.0, 201);
    ASSERT_EQ (curve.x.size(), 201u);
    EXPECT_DOUBLE_EQ (curve.x.front(), -1.0);
    EXPECT_DOUBLE_EQ (curve.x.back(), 1.0);
    for (size_t i = 0; i < curve.x.size(); ++i)
        EXPECT_FLOAT_EQ ((float) curve.y[i], (float) curve.x[i]);
}

TEST_F (ThroughModule, ShapeAndDriveReachTheModule)
{
    // A drive shape bends the ramp, and more drive bends it more: if either setting were
    // lost, the curves would be the straight line of the defaults.
    const auto soft = measureTransfer (*renderer, "Braids Overdrive", 0.25, 201);
    const auto hard = measureTransfer (*renderer, "Braids Overdrive", 1.0, 201);
    const size_t quarter = 125;   // input +0.25
    ASSERT_NEAR (soft.x[quarter], 0.25, 1e-6);
    EXPECT_GT (soft.y[quarter], 0.35);
    EXPECT_GT (hard.y[quarter], soft.y[quarter] + 0.1);
}

TEST_F (ThroughModule, FilterResponsesHaveTheirShape)
{
    const auto frequencies = std::vector<double> { 20.0, 1000.0, 10000.0 };
    // Expected: the state-variable filter's z-domain response at 44.1 kHz (coefficient
    // 2 sin(pi fc / fs), damping 1.65 at resonance 0 and 0.2 at resonance 1).
    const struct { const char* name; Settings settings; double at20, at1k, at10k; } cases[] = {
        { "low-pass 1 kHz", { { "lp_freq", "1000" } }, 0.0, -4.35, -37.42 },
        { "low-pass 1 kHz, resonance 1", { { "lp_freq", "1000" }, { "lp_res", "1" } }, 0.0, 13.98, -38.29 },
        { "high-pass 1 kHz", { { "hp_freq", "1000" } }, -67.95, -4.35, 1.10 },
        { "high-pass 1 kHz, resonance 1", { { "hp_freq", "1000" }, { "hp_res", "1" } }, -67.94, 13.98, 0.23 },
        { "nothing on", {}, 0.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto db = measureMagnitudeDb (*renderer, c.settings, frequencies);
        EXPECT_NEAR (db[0], c.at20, 0.05) << c.name;
        EXPECT_NEAR (db[1], c.at1k, 0.05) << c.name;
        EXPECT_NEAR (db[2], c.at10k, 0.05) << c.name;
    }
}

TEST_F (ThroughModule, TooLoudAnImpulseIsRefused)
{
    // At +18 dB the ringing of a bright resonant high-pass passes the level at which the
    // module silences a runaway filter: the measurement must say so, not plot a truncated
    // response.
    const Settings loud { { "gain", "18" }, { "hp_freq", "12000" }, { "hp_res", "1" } };
    EXPECT_THROW (measureMagnitudeDb (*renderer, loud, { 1000.0 }), std::runtime_error);
}

TEST_F (ThroughModule, MotionMovesTheLevel)
{
    const auto samples = (int) ModuleRenderer::sampleRate * 2;
    const auto tone = sine (samples, 1000.0, 0.5f);
    const Settings still { { "lp_freq", "1000" }, { "resonator", "LP Freq" }, { "time", "0.5" }, { "motion", "0" } };
    Settings moving = still;
    moving.back().value = "1";

    const auto spread = [] (const Curve& c)
    { return *std::max_element (c.y.begin(), c.y.end()) - *std::min_element (c.y.begin(), c.y.end()); };
    // The low-pass sweeps from about 210 Hz to 4.8 kHz around the 1 kHz tone.
    EXPECT_LT (spread (measureLevelOverTime (*renderer, tone, still, false)), 0.2);
    EXPECT_GT (spread (measureLevelOverTime (*renderer, tone, moving, false)), 20.0);
}
} // namespace
} // namespace vplot
