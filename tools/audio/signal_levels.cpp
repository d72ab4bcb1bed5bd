// Peak and RMS level per channel in dBFS.
#include "signal_levels.h"

#include <cmath>
#include <limits>

namespace vhost
{
namespace
{
double toDb (double linear)
{
    // Full scale, 1.0, gives 0 dB and 0.5 about -6.02; zero is caught before the logarithm.
    return linear > 0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
} // namespace

LevelMeter::LevelMeter (int numChannels) : peaks ((size_t) numChannels), sumsOfSquares ((size_t) numChannels) {}

// `channels` must hold a pointer for each channel given to the constructor, with `numFrames`
// samples behind each one.
void LevelMeter::add (const float* const* channels, int numFrames)
{
    for (size_t channel = 0; channel < peaks.size(); ++channel)
    {
        auto peak = peaks[channel], sumOfSquares = sumsOfSquares[channel];
        const auto* samples = channels[channel];
        for (int i = 0; i < numFrames; ++i)
        {
            peak = std::max (peak, (double) std::abs (samples[i]));
            // Widened to double before multiplying, so quiet samples still count in a long sum.
            sumOfSquares += (double) samples[i] * samples[i];
        }
        peaks[channel] = peak;
        sumsOfSquares[channel] = sumOfSquares;
    }
    // Counted once per call, not per channel, since result() divides each channel's sum by it.
    frames += numFrames;
}

std::vector<ChannelLevels> LevelMeter::result() const
{
    std::vector<ChannelLevels> levels;
    for (size_t channel = 0; channel < peaks.size(); ++channel)
    {
        // Samples 0.5 and -0.5 sum to 0.5 squared, mean 0.25, RMS 0.5; with no frames, 0/0 is
        // avoided.
        const auto rms = frames > 0 ? std::sqrt (sumsOfSquares[channel] / (double) frames) : 0.0;
        levels.push_back ({ toDb (peaks[channel]), toDb (rms) });
    }
    return levels;
}

std::vector<ChannelLevels> measureLevels (const juce::AudioBuffer<float>& buffer)
{
    LevelMeter meter (buffer.getNumChannels());
    meter.add (buffer.getArrayOfReadPointers(), buffer.getNumSamples());
    return meter.result();
}
} // namespace vhost
