// Peak and RMS level of each channel of a buffer, in dBFS (minus infinity for silence).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vhost
{
struct ChannelLevels
{
    double peakDb = 0, rmsDb = 0;
};

std::vector<ChannelLevels> measureLevels (const juce::AudioBuffer<float>&);
} // namespace vhost
