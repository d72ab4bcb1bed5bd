// Loudness as the tool reports it: libebur128's figures for a known signal, and words
// instead of numbers where a measure has none.
#include "host_test_support.h"

#include "loudness.h"

#include <cmath>

namespace vhost::test
{
namespace
{
constexpr double rate = 48000;

juce::AudioBuffer<float> stereoSine (double seconds, double dbfs, double hertz = 1000, double phaseDegrees = 0)
{
    juce::AudioBuffer<float> sine (2, (int) (seconds * rate));
    const auto amplitude = std::pow (10.0, dbfs / 20.0);
    const auto pi = juce::MathConstants<double>::pi;
    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, i, (float) (amplitude * std::sin (2.0 * pi * hertz * i / rate + phaseDegrees * pi / 180.0)));
    return sine;
}

juce::AudioBuffer<float> oneAfterTheOther (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second)
{
    juce::AudioBuffer<float> both (2, first.getNumSamples() + second.getNumSamples());
    for (int c = 0; c < 2; ++c)
    {
        both.copyFrom (c, 0, first, c, 0, first.getNumSamples());
        both.copyFrom (c, first.getNumSamples(), second, c, 0, second.getNumSamples());
    }
    return both;
}

// EBU Tech 3341's first case: a 1 kHz sine at -23 dBFS on both channels reads -23 LUFS.
TEST (Loudness, ReferenceSineReadsItsLevel)
{
    const auto loudness = measureLoudness (stereoSine (5.0, -23.0), rate);
    ASSERT_TRUE (loudness.integratedLufs);
    EXPECT_NEAR (*loudness.integratedLufs, -23.0, 0.1);
    ASSERT_TRUE (loudness.rangeLu);
    EXPECT_NEAR (*loudness.rangeLu, 0.0, 0.1);
    EXPECT_NEAR (loudness.truePeakDbtp, -23.0, 0.2);
    EXPECT_EQ (loudnessText (loudness.integratedLufs, "LUFS"), "-23.0 LUFS");
}

// A 12 kHz sine at 48 kHz started at 45 degrees never has a sample on its peak: every
// sample sits 3 dB below it. The oversampling meter of ITU-R BS.1770 finds the peak
// between them, within EBU Tech 3341's tolerance of +0.2 / -0.4 dB; a meter that
// reports the loudest sample reads -9 dBTP here.
TEST (Loudness, TruePeakFindsThePeakBetweenSamples)
{
    const auto loudness = measureLoudness (stereoSine (1.0, -6.0, 12000, 45), rate);
    EXPECT_LE (loudness.truePeakDbtp, -6.0 + 0.2);
    EXPECT_GE (loudness.truePeakDbtp, -6.0 - 0.4);
}

// EBU Tech 3342's first case: a 1 kHz sine, 20 s at -20 dBFS then 20 s at -30 dBFS,
// spans 10 LU, within 1 LU.
TEST (Loudness, RangeSpansTwoLevels)
{
    const auto loudness = measureLoudness (oneAfterTheOther (stereoSine (20.0, -20.0), stereoSine (20.0, -30.0)), rate);
    ASSERT_TRUE (loudness.rangeLu);
    EXPECT_NEAR (*loudness.rangeLu, 10.0, 1.0);
    EXPECT_EQ (loudnessText (loudness.rangeLu, "LU"), "10.0 LU");
}

TEST (Loudness, NoMadeUpNumbers)
{
    struct Case { const char* name; juce::AudioBuffer<float> samples; const char* integrated; const char* range; const char* truePeak; };
    juce::AudioBuffer<float> silence (2, 48000 * 4);
    silence.clear();
    const Case cases[] = {
        { "silence", silence, "-inf LUFS", "-inf LU", "-inf dBTP" },
        { "shorter than a gating block", stereoSine (0.3, -23.0), "too short", "too short", "-23.0 dBTP" },
        { "shorter than a short-term window", stereoSine (2.0, -23.0), "-23.0 LUFS", "too short", "-23.0 dBTP" },
        { "no samples", juce::AudioBuffer<float> (2, 0), "too short", "too short", "-inf dBTP" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto loudness = measureLoudness (c.samples, rate);
        EXPECT_EQ (loudnessText (loudness.integratedLufs, "LUFS"), c.integrated);
        EXPECT_EQ (loudnessText (loudness.rangeLu, "LU"), c.range);
        EXPECT_EQ (truePeakText (loudness.truePeakDbtp), c.truePeak);
    }
}
} // namespace
} // namespace vhost::test
