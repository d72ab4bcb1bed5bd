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

// Peak and RMS as the samples go by, a piece at a time.
class LevelMeter
{
public:
    explicit LevelMeter (int numChannels);
    void add (const float* const* channels, int numFrames);
    std::vector<ChannelLevels> result() const;

private:
    std::vector<double> peaks, sumsOfSquares;
    long long frames = 0;
};

std::vector<ChannelLevels> measureLevels (const juce::AudioBuffer<float>&);
} // namespace vhost
