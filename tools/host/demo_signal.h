// A built-in test signal, so a render needs no input file: six seconds of a four-chord
// progression of detuned saw plucks over a bass line, a kick and noise hi-hats, spread
// across the stereo field. Deterministic: the same rate always gives the same samples.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vhost
{
constexpr double demoSignalSeconds = 6.0;

// Two channels, demoSignalSeconds long, peak at -3 dBFS.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
} // namespace vhost
