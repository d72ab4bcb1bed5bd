// Changes an input's sample rate when the user asks to process at another one, with
// libsoxr's high-quality setting: the result plays at the same pitch and speed.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vhost
{
// Every channel from `fromRate` to `toRate`; the length scales with the rates. Throws
// UsageError for rates below 1000 Hz or more than 256 times apart, or a result too long
// for a buffer, HostError
// when libsoxr fails.
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate);

// The summary's words for it ("resampled from 48000 Hz to 44100 Hz (soxr, high quality)").
std::string describeResampling (double fromRate, double toRate);

// Whether two rates differ by enough to need resampling (file headers store whole Hz).
bool ratesDiffer (double a, double b);
} // namespace vhost
