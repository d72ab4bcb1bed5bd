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
    return linear > 0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
} // namespace

std::vector<ChannelLevels> measureLevels (const juce::AudioBuffer<float>& buffer)
{
    std::vector<ChannelLevels> levels;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        double peak = 0, sumOfSquares = 0;
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            peak = std::max (peak, (double) std::abs (samples[i]));
            sumOfSquares += (double) samples[i] * samples[i];
        }
        const auto rms = buffer.getNumSamples() > 0 ? std::sqrt (sumOfSquares / buffer.getNumSamples()) : 0.0;
        levels.push_back ({ toDb (peak), toDb (rms) });
    }
    return levels;
}
} // namespace vhost
