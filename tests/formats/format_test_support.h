// Where the built bundles are, and a bit-for-bit comparison of rendered audio.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>

namespace vformats::test
{
inline std::string lv2BundlePath() { return std::filesystem::path (VORNELLE_LV2_BUNDLE).lexically_normal().string(); }
inline std::string vst3BundlePath() { return std::filesystem::path (VORNELLE_VST3_BUNDLE).lexically_normal().string(); }
inline const char* lv2PluginUri() { return VORNELLE_LV2_URI; }

// memcmp per channel: a difference in the last bit fails, and the message names the
// first sample that differs.
inline ::testing::AssertionResult identicalBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return ::testing::AssertionFailure() << "shapes differ: " << a.getNumChannels() << "x" << a.getNumSamples()
                                             << " against " << b.getNumChannels() << "x" << b.getNumSamples();
    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        const auto* x = a.getReadPointer (c);
        const auto* y = b.getReadPointer (c);
        if (std::memcmp (x, y, sizeof (float) * (size_t) a.getNumSamples()) == 0)
            continue;
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (x + i, y + i, sizeof (float)) != 0)
            {
                std::ostringstream values;
                values << std::setprecision (9) << x[i] << " against " << y[i];
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << values.str();
            }
    }
    return ::testing::AssertionSuccess();
}
} // namespace vformats::test
