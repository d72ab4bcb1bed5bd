// Loudness as the tool reports it: libebur128's figures for a known signal, and words
// instead of numbers where a measure has none.
#include "host_test_support.h"

#include "loudness.h"

#include <cmath>

namespace vhost::test
{
namespace
{
juce::AudioBuffer<float> stereoSine (double seconds, double dbfs, double rate = 48000)
{
    juce::AudioBuffer<float> sine (2, (int) (seconds * rate));
    const auto amplitude = std::pow (10.0, dbfs / 20.0);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            sine.setSample (c, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));
    return sine;
}

// EBU Tech 3341's first case: a 1 kHz sine at -23 dBFS on both channels reads -23 LUFS.
TEST (Loudness, ReferenceSineReadsItsLevel)
{
    const auto loudness = measureLoudness (stereoSine (5.0, -23.0), 48000);
    ASSERT_TRUE (loudness.integratedLufs);
    EXPECT_NEAR (*loudness.integratedLufs, -23.0, 0.1);
    ASSERT_TRUE (loudness.rangeLu);
    EXPECT_NEAR (*loudness.rangeLu, 0.0, 0.1);
    EXPECT_NEAR (loudness.truePeakDbtp, -23.0, 0.2);
    EXPECT_EQ (loudnessText (loudness.integratedLufs, "LUFS"), "-23.0 LUFS");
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
        const auto loudness = measureLoudness (c.samples, 48000);
        EXPECT_EQ (loudnessText (loudness.integratedLufs, "LUFS"), c.integrated);
        EXPECT_EQ (loudnessText (loudness.rangeLu, "LU"), c.range);
        EXPECT_EQ (truePeakText (loudness.truePeakDbtp), c.truePeak);
    }
}
} // namespace
} // namespace vhost::test
